#pragma once
// The network-management and network-resource calls the host queries make,
// behind one small interface so that tests can answer with recorded data.

#include <winsock2.h>
#include <windows.h>
#include <winnetwk.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/ServiceSlot.h"

namespace IP {

struct WkstaRecord {  // level 100
    DWORD platformId = 0;
    std::wstring computerName;
    std::wstring langroup;
    DWORD verMajor = 0;
    DWORD verMinor = 0;
};

struct ServerRecord {  // level 101
    DWORD type = 0;
    std::wstring comment;
};

struct TimeOfDayRecord {
    DWORD elapsed = 0;   // seconds since 1970-01-01 UTC
    LONG timezone = -1;  // minutes west of UTC; -1: the host does not know
};

struct UserRecord {  // level 4, the fields the host details show
    std::wstring name;
    std::wstring fullName;
    std::wstring comment;
    DWORD countryCode = 0;
    DWORD flags = 0;
    DWORD acctExpires = 0xFFFFFFFF;  // TIMEQ_FOREVER: never
    DWORD passwordAge = 0;           // seconds
    std::wstring workstations;
    DWORD lastLogon = 0;  // seconds since 1970-01-01 UTC; 0: never
};

struct ShareRecord {  // level 2
    std::wstring name;
    std::wstring path;
};

class NetApi {
public:
    virtual ~NetApi() = default;
    // server: "\\\\host", or "" for this computer. Each answers the
    // platform's status (NERR_Success = 0).
    virtual DWORD WkstaGetInfo(const std::wstring& server, WkstaRecord& out) = 0;
    virtual DWORD ServerGetInfo(const std::wstring& server, ServerRecord& out) = 0;
    // The user names logged on (level 0), in the platform's order.
    virtual DWORD WkstaUserEnum(const std::wstring& server, std::vector<std::wstring>& users) = 0;
    virtual DWORD GetJoinInformation(const std::wstring& server, std::wstring& name) = 0;
    // One batch of the parent's children into `buffer` (NETRESOURCEW array
    // and its texts); count: asked for, then returned. WNet statuses.
    virtual DWORD EnumResource(NETRESOURCEW* parent, DWORD& count, void* buffer, DWORD size) = 0;
    // The calls of the host details. An implementation that does not
    // answer them reports ERROR_CALL_NOT_IMPLEMENTED.
    //
    // The host's time of day. NERR_Success with `hasData` false: the host
    // answered without data.
    virtual DWORD RemoteTimeOfDay(const std::wstring&, TimeOfDayRecord&, bool& hasData) {
        hasData = false;
        return ERROR_CALL_NOT_IMPLEMENTED;
    }
    virtual DWORD UserGetInfo(const std::wstring&, const std::wstring&, UserRecord&) {
        return ERROR_CALL_NOT_IMPLEMENTED;
    }
    // The maximum password age in seconds (TIMEQ_FOREVER: unlimited).
    virtual DWORD UserModalsMaxPasswordAge(const std::wstring&, DWORD&) { return ERROR_CALL_NOT_IMPLEMENTED; }
    // One batch of shares from `resume` on (0 first); ERROR_MORE_DATA
    // while more follow.
    virtual DWORD ShareEnum(const std::wstring&, std::vector<ShareRecord>&, DWORD&) {
        return ERROR_CALL_NOT_IMPLEMENTED;
    }
    // The names of the shared printers of the server ("" this computer).
    virtual DWORD EnumSharedPrinters(const std::wstring&, std::vector<std::wstring>&) {
        return ERROR_CALL_NOT_IMPLEMENTED;
    }
};

class PlatformNetApi : public NetApi {
public:
    DWORD WkstaGetInfo(const std::wstring& server, WkstaRecord& out) override;
    DWORD ServerGetInfo(const std::wstring& server, ServerRecord& out) override;
    DWORD WkstaUserEnum(const std::wstring& server, std::vector<std::wstring>& users) override;
    DWORD GetJoinInformation(const std::wstring& server, std::wstring& name) override;
    DWORD EnumResource(NETRESOURCEW* parent, DWORD& count, void* buffer, DWORD size) override;
    DWORD RemoteTimeOfDay(const std::wstring& server, TimeOfDayRecord& out, bool& hasData) override;
    DWORD UserGetInfo(const std::wstring& server, const std::wstring& user, UserRecord& out) override;
    DWORD UserModalsMaxPasswordAge(const std::wstring& server, DWORD& maxAge) override;
    DWORD ShareEnum(const std::wstring& server, std::vector<ShareRecord>& out, DWORD& resume) override;
    DWORD EnumSharedPrinters(const std::wstring& server, std::vector<std::wstring>& names) override;
};

// True under Wine (ntdll exports wine_get_version), where some of the calls
// above are missing or end the process.
bool RunsOnWine();

// The network calls every caller uses: the platform's unless a test put others in.
using NetApiSlot = SYSTEM::ServiceSlot<NetApi, PlatformNetApi>;
inline std::shared_ptr<NetApi> CurrentNetApi() { return NetApiSlot::Current(); }

}  // namespace IP
