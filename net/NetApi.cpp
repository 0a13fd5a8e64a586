#include "NetApi.h"

#include <lm.h>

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

}  // namespace IP
