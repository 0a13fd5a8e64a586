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

struct WkstaRecord {           // level 100
    DWORD platformId = 0;
    std::wstring computerName;
    std::wstring langroup;
    DWORD verMajor = 0;
    DWORD verMinor = 0;
};

struct ServerRecord {          // level 101
    DWORD type = 0;
    std::wstring comment;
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
};

class PlatformNetApi : public NetApi {
public:
    DWORD WkstaGetInfo(const std::wstring& server, WkstaRecord& out) override;
    DWORD ServerGetInfo(const std::wstring& server, ServerRecord& out) override;
    DWORD WkstaUserEnum(const std::wstring& server, std::vector<std::wstring>& users) override;
    DWORD GetJoinInformation(const std::wstring& server, std::wstring& name) override;
    DWORD EnumResource(NETRESOURCEW* parent, DWORD& count, void* buffer, DWORD size) override;
};

// The network calls every caller uses: the platform's unless a test put others in.
using NetApiSlot = SYSTEM::ServiceSlot<NetApi, PlatformNetApi>;
inline std::shared_ptr<NetApi> CurrentNetApi() { return NetApiSlot::Current(); }

}  // namespace IP
