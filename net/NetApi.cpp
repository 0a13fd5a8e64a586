#include "NetApi.h"

#include <lm.h>
#include <winspool.h>

#include <vector>

#include "foundation/ScopeExit.h"

namespace IP {

namespace {

LPWSTR Server(const std::wstring& server) { return server.empty() ? nullptr : const_cast<LPWSTR>(server.c_str()); }
std::wstring Text(LPCWSTR text) { return text ? std::wstring(text) : std::wstring(); }

}  // namespace

DWORD PlatformNetApi::WkstaGetInfo(const std::wstring& server, WkstaRecord& out) {
    LPBYTE buffer = nullptr;
    NET_API_STATUS rc = NetWkstaGetInfo(Server(server), 100, &buffer);
    SYSTEM::ScopeExit release([&] {
        if (buffer) NetApiBufferFree(buffer);
    });
    if (rc != NERR_Success || !buffer) return rc ? rc : ERROR_INVALID_DATA;
    auto* info = reinterpret_cast<WKSTA_INFO_100*>(buffer);
    out = {info->wki100_platform_id, Text(info->wki100_computername), Text(info->wki100_langroup),
           info->wki100_ver_major, info->wki100_ver_minor};
    return NERR_Success;
}

DWORD PlatformNetApi::ServerGetInfo(const std::wstring& server, ServerRecord& out) {
    LPBYTE buffer = nullptr;
    NET_API_STATUS rc = NetServerGetInfo(Server(server), 101, &buffer);
    SYSTEM::ScopeExit release([&] {
        if (buffer) NetApiBufferFree(buffer);
    });
    if (rc != NERR_Success || !buffer) return rc ? rc : ERROR_INVALID_DATA;
    auto* info = reinterpret_cast<SERVER_INFO_101*>(buffer);
    out = {info->sv101_type, Text(info->sv101_comment)};
    return NERR_Success;
}

DWORD PlatformNetApi::WkstaUserEnum(const std::wstring& server, std::vector<std::wstring>& users) {
    users.clear();
    LPBYTE buffer = nullptr;
    DWORD read = 0, total = 0;
    NET_API_STATUS rc = NetWkstaUserEnum(Server(server), 0, &buffer, MAX_PREFERRED_LENGTH, &read, &total, nullptr);
    SYSTEM::ScopeExit release([&] {
        if (buffer) NetApiBufferFree(buffer);
    });
    if (rc != NERR_Success && rc != ERROR_MORE_DATA) return rc;
    auto* info = reinterpret_cast<WKSTA_USER_INFO_0*>(buffer);
    for (DWORD i = 0; buffer && i < read; ++i) users.push_back(Text(info[i].wkui0_username));
    return NERR_Success;
}

DWORD PlatformNetApi::GetJoinInformation(const std::wstring& server, std::wstring& name) {
    LPWSTR buffer = nullptr;
    NETSETUP_JOIN_STATUS status;
    NET_API_STATUS rc = NetGetJoinInformation(server.empty() ? nullptr : server.c_str(), &buffer, &status);
    if (rc == NERR_Success) name = Text(buffer);
    if (buffer) NetApiBufferFree(buffer);
    return rc;
}

DWORD PlatformNetApi::EnumResource(NETRESOURCEW* parent, DWORD& count, void* buffer, DWORD size) {
    HANDLE handle = nullptr;
    DWORD rc = WNetOpenEnumW(parent->dwScope, parent->dwType, parent->dwUsage, parent, &handle);
    if (rc != NO_ERROR) return rc;
    rc = WNetEnumResourceW(handle, &count, buffer, &size);
    WNetCloseEnum(handle);
    return rc;
}

bool RunsOnWine() {
    static const bool wine = [] {
        HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
        return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
    }();
    return wine;
}

DWORD PlatformNetApi::RemoteTimeOfDay(const std::wstring& server, TimeOfDayRecord& out, bool& hasData) {
    hasData = false;
    // Wine has no NetRemoteTOD: calling it ends the process.
    if (RunsOnWine()) return ERROR_NOT_SUPPORTED;
    LPBYTE buffer = nullptr;
    NET_API_STATUS rc = NetRemoteTOD(server.empty() ? nullptr : server.c_str(), &buffer);
    SYSTEM::ScopeExit release([&] {
        if (buffer) NetApiBufferFree(buffer);
    });
    if (rc != NERR_Success) return rc;
    if (!buffer) return NERR_Success;
    auto* info = reinterpret_cast<TIME_OF_DAY_INFO*>(buffer);
    out = {info->tod_elapsedt, info->tod_timezone};
    hasData = true;
    return NERR_Success;
}

DWORD PlatformNetApi::UserGetInfo(const std::wstring& server, const std::wstring& user, UserRecord& out) {
    LPBYTE buffer = nullptr;
    NET_API_STATUS rc = NetUserGetInfo(server.empty() ? nullptr : server.c_str(), user.c_str(), 4, &buffer);
    SYSTEM::ScopeExit release([&] {
        if (buffer) NetApiBufferFree(buffer);
    });
    if (rc != NERR_Success || !buffer) return rc ? rc : ERROR_INVALID_DATA;
    auto* info = reinterpret_cast<USER_INFO_4*>(buffer);
    out.name = Text(info->usri4_name);
    out.fullName = Text(info->usri4_full_name);
    out.comment = Text(info->usri4_comment);
    out.countryCode = info->usri4_country_code;
    out.flags = info->usri4_flags;
    out.acctExpires = info->usri4_acct_expires;
    out.passwordAge = info->usri4_password_age;
    out.workstations = Text(info->usri4_workstations);
    out.lastLogon = info->usri4_last_logon;
    return NERR_Success;
}

DWORD PlatformNetApi::UserModalsMaxPasswordAge(const std::wstring& server, DWORD& maxAge) {
    LPBYTE buffer = nullptr;
    NET_API_STATUS rc = NetUserModalsGet(server.empty() ? nullptr : server.c_str(), 0, &buffer);
    SYSTEM::ScopeExit release([&] {
        if (buffer) NetApiBufferFree(buffer);
    });
    if (rc != NERR_Success || !buffer) return rc ? rc : ERROR_INVALID_DATA;
    maxAge = reinterpret_cast<USER_MODALS_INFO_0*>(buffer)->usrmod0_max_passwd_age;
    return NERR_Success;
}

DWORD PlatformNetApi::ShareEnum(const std::wstring& server, std::vector<ShareRecord>& out, DWORD& resume) {
    out.clear();
    LPBYTE buffer = nullptr;
    DWORD read = 0, total = 0;
    NET_API_STATUS rc = NetShareEnum(Server(server), 2, &buffer, MAX_PREFERRED_LENGTH, &read, &total, &resume);
    SYSTEM::ScopeExit release([&] {
        if (buffer) NetApiBufferFree(buffer);
    });
    if (rc != NERR_Success && rc != ERROR_MORE_DATA) return rc;
    auto* info = reinterpret_cast<SHARE_INFO_2*>(buffer);
    for (DWORD i = 0; buffer && i < read; ++i) out.push_back({Text(info[i].shi2_netname), Text(info[i].shi2_path)});
    return rc;
}

DWORD PlatformNetApi::EnumSharedPrinters(const std::wstring& server, std::vector<std::wstring>& names) {
    names.clear();
    std::vector<wchar_t> name(server.begin(), server.end());
    name.push_back(L'\0');
    LPWSTR serverName = server.empty() ? nullptr : name.data();
    DWORD needed = 0, returned = 0;
    const DWORD flags = PRINTER_ENUM_NAME | PRINTER_ENUM_SHARED;
    if (!EnumPrintersW(flags, serverName, 1, nullptr, 0, &needed, &returned)) {
        const DWORD error = GetLastError();
        if (error != ERROR_INSUFFICIENT_BUFFER) return error;
    }
    if (needed == 0) return NERR_Success;
    std::vector<BYTE> buffer(needed);
    if (!EnumPrintersW(flags, serverName, 1, buffer.data(), needed, &needed, &returned)) return GetLastError();
    auto* info = reinterpret_cast<PRINTER_INFO_1W*>(buffer.data());
    for (DWORD i = 0; i < returned; ++i) names.push_back(Text(info[i].pName));
    return NERR_Success;
}

}  // namespace IP
