#pragma once
// Remote shutdown of a host: an IPC$ connection under the account of the
// settings file (when it names a user), the shutdown privilege enabled
// around InitiateSystemShutdownW, and the texts of the host window's
// result codes (Wake-on-LAN and shutdown share one table).

#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "foundation/ServiceSlot.h"
#include "foundation/UniqueHandle.h"

class IniFile;

namespace HOSTDETAIL {

// Result codes of the host window's send actions.
enum HostResult : int {
    RESULT_NO_MAC = 0,
    RESULT_WOL_SENT = 1,
    RESULT_WOL_FAILED = 2,
    RESULT_NO_HOST = 3,
    RESULT_LOGON_FAILED = 4,
    RESULT_PRIVILEGE_FAILED = 5,
    RESULT_SHUTDOWN_FAILED = 6,
    RESULT_LOGOFF_FAILED = 7,
    RESULT_SHUTDOWN_SENT = 8,
    RESULT_OPEN_TOKEN_ERROR = 9,
    RESULT_LOOKUP_PRIVILEGE_ERROR = 10,
    RESULT_ADJUST_PRIVILEGE_ERROR = 11,
    RESULT_NO_MEMORY = 12,
};

// The text of a result code: codes 9 to 11 carry the system error in
// decimal; code 3 tells a host whose name could not be resolved
// (`unresolvedHost`) from one that has no name at all. "" for other codes.
std::wstring HostResultText(int code, DWORD systemError = 0, bool unresolvedHost = false);

// The calls of a remote shutdown, each giving 0 or the system error code.
class ShutdownCalls {
public:
    virtual ~ShutdownCalls() = default;
    // WNetAddConnection2W of a disk resource, flag CONNECT_UPDATE_PROFILE.
    virtual DWORD AddConnection(const std::wstring& remoteName, const std::wstring& user, const wchar_t* password) = 0;
    // WNetCancelConnection2W, flag CONNECT_UPDATE_PROFILE, not forced.
    virtual DWORD CancelConnection(const std::wstring& remoteName) = 0;
    // OpenProcessToken of this process (TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY).
    virtual DWORD OpenToken(SYSTEM::UniqueHandle& token) = 0;
    // LookupPrivilegeValueW of the privilege on the system.
    virtual DWORD LookupPrivilege(const std::wstring& system, const std::wstring& privilege, LUID& luid) = 0;
    // AdjustTokenPrivileges of one privilege; what GetLastError tells after
    // it (ERROR_NOT_ALL_ASSIGNED when the token lacks it).
    virtual DWORD AdjustPrivilege(HANDLE token, const LUID& luid, bool enable) = 0;
    // InitiateSystemShutdownW: no message, 30 seconds, applications closed,
    // no restart.
    virtual DWORD InitiateShutdown(const std::wstring& host) = 0;
    // Whether a name of the host resolves to an address of this machine.
    virtual bool IsOwnHost(const std::wstring& host) = 0;
};

class PlatformShutdownCalls : public ShutdownCalls {
public:
    DWORD AddConnection(const std::wstring& remoteName, const std::wstring& user, const wchar_t* password) override;
    DWORD CancelConnection(const std::wstring& remoteName) override;
    DWORD OpenToken(SYSTEM::UniqueHandle& token) override;
    DWORD LookupPrivilege(const std::wstring& system, const std::wstring& privilege, LUID& luid) override;
    DWORD AdjustPrivilege(HANDLE token, const LUID& luid, bool enable) override;
    DWORD InitiateShutdown(const std::wstring& host) override;
    // Through IP::ResolveHostName (60 s): its local flag.
    bool IsOwnHost(const std::wstring& host) override;
};

using ShutdownCallsSlot = SYSTEM::ServiceSlot<ShutdownCalls, PlatformShutdownCalls>;

// The privilege that shuts a host down: "SeShutdownPrivilege" for this
// machine, else "SeRemoteShutdownPrivilege".
std::wstring ShutdownPrivilegeName(const std::wstring& host);

// Enables or disables a privilege of this process's token; each failing
// step goes to the debug trace with its error. False on failure; the
// failing call's error goes to `error` when one is given.
bool SetPrivilege(const std::wstring& privilege, const std::wstring& system, bool enable, DWORD* error = nullptr);

// "\\host\IPC$".
std::wstring IpcShareName(const std::wstring& host);

// Sends the shutdown to the host and returns RESULT_LOGON_FAILED to
// RESULT_SHUTDOWN_SENT. With a user name the IPC$ share is connected first
// (password null: the user's own credentials) and disconnected at the end.
// A shutdown that was sent stays RESULT_SHUTDOWN_SENT when only the
// clean-up fails afterwards: that failure goes to the trace.
int ShutdownHost(const std::wstring& host, const std::wstring& user, const wchar_t* password);

// The account of a shutdown: "AccountType" of section "Account" not 0 gives
// "UserName" and the stored password; 0 gives the user running the program
// and no password.
struct ShutdownAccount {
    std::wstring user;
    std::optional<std::wstring> password;
    const wchar_t* Password() const { return password ? password->c_str() : nullptr; }
};
ShutdownAccount ReadShutdownAccount(IniFile& settings);

}  // namespace HOSTDETAIL
