#include "tools/hostdetail/RemoteShutdown.h"

#include <lmcons.h>
#include <winnetwk.h>

#include <vector>

#include "foundation/Trace.h"
#include "net/NameResolution.h"
#include "settings/IniFile.h"

namespace HOSTDETAIL {

namespace {

constexpr DWORD kResolveTimeoutMs = 60000;
constexpr DWORD kShutdownSeconds = 30;
constexpr int kUserNameLimit = 1024;

void TraceError(const wchar_t* where, int code, DWORD error) {
    SYSTEM::WriteDebugLog((std::wstring(where) + L" " + HostResultText(code, error)).c_str());
}

}  // namespace

std::wstring HostResultText(int code, DWORD systemError, bool unresolvedHost) {
    switch (code) {
    case RESULT_NO_MAC: return L"MACアドレスが不明です。";
    case RESULT_WOL_SENT: return L"WakeOnLANパケットを送信しました。";
    case RESULT_WOL_FAILED: return L"WakeOnLANに失敗しました。";
    case RESULT_NO_HOST: return unresolvedHost ? L"名前解決できないホストです。" : L"ホスト名が不明です。";
    case RESULT_LOGON_FAILED: return L"シャットダウン失敗：ログオン出来ません。";
    case RESULT_PRIVILEGE_FAILED: return L"シャットダウン失敗：リモートシャットダウン権が設定できません。";
    case RESULT_SHUTDOWN_FAILED: return L"シャットダウン失敗：不明なエラー。";
    case RESULT_LOGOFF_FAILED: return L"シャットダウン失敗：ログオフ出来ません。";
    case RESULT_SHUTDOWN_SENT: return L"シャットダウンコマンドの送信が完了しました。";
    case RESULT_OPEN_TOKEN_ERROR: return L"OpenProcessToken Error Code : " + std::to_wstring(systemError);
    case RESULT_LOOKUP_PRIVILEGE_ERROR: return L"LookupPrivilegeValue Error Code : " + std::to_wstring(systemError);
    case RESULT_ADJUST_PRIVILEGE_ERROR: return L"AdjustTokenPrivileges Error Code : " + std::to_wstring(systemError);
    case RESULT_NO_MEMORY: return L"メモリの確保に失敗しました。";
    default: return std::wstring();
    }
}

// ---- the platform's calls ------------------------------------------------

DWORD PlatformShutdownCalls::AddConnection(const std::wstring& remoteName, const std::wstring& user,
                                           const wchar_t* password) {
    std::vector<wchar_t> remote(remoteName.begin(), remoteName.end());
    remote.push_back(L'\0');
    NETRESOURCEW resource{};
    resource.dwType = RESOURCETYPE_DISK;
    resource.lpRemoteName = remote.data();
    return WNetAddConnection2W(&resource, password, user.c_str(), CONNECT_UPDATE_PROFILE);
}

DWORD PlatformShutdownCalls::CancelConnection(const std::wstring& remoteName) {
    return WNetCancelConnection2W(remoteName.c_str(), CONNECT_UPDATE_PROFILE, FALSE);
}

DWORD PlatformShutdownCalls::OpenToken(SYSTEM::UniqueHandle& token) {
    HANDLE handle = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &handle)) return GetLastError();
    token.reset(handle);
    return ERROR_SUCCESS;
}

DWORD PlatformShutdownCalls::LookupPrivilege(const std::wstring& system, const std::wstring& privilege, LUID& luid) {
    if (!LookupPrivilegeValueW(system.empty() ? nullptr : system.c_str(), privilege.c_str(), &luid))
        return GetLastError();
    return ERROR_SUCCESS;
}

DWORD PlatformShutdownCalls::AdjustPrivilege(HANDLE token, const LUID& luid, bool enable) {
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Luid = luid;
    privileges.Privileges[0].Attributes = enable ? SE_PRIVILEGE_ENABLED : 0;
    if (!AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr)) return GetLastError();
    // A success may still leave the privilege out (ERROR_NOT_ALL_ASSIGNED).
    return GetLastError();
}

DWORD PlatformShutdownCalls::InitiateShutdown(const std::wstring& host) {
    std::vector<wchar_t> machine(host.begin(), host.end());
    machine.push_back(L'\0');
    if (!InitiateSystemShutdownW(machine.data(), nullptr, kShutdownSeconds, TRUE, FALSE)) return GetLastError();
    return ERROR_SUCCESS;
}

bool PlatformShutdownCalls::IsOwnHost(const std::wstring& host) {
    IP::AddressResolver record;
    return IP::ResolveHostName(record, kResolveTimeoutMs, host) && record.isLocal;
}

// ---- the shutdown -----------------------------------------------------------

std::wstring ShutdownPrivilegeName(const std::wstring& host) {
    return ShutdownCallsSlot::Current()->IsOwnHost(host) ? L"SeShutdownPrivilege" : L"SeRemoteShutdownPrivilege";
}

bool SetPrivilege(const std::wstring& privilege, const std::wstring& system, bool enable, DWORD* error) {
    auto calls = ShutdownCallsSlot::Current();
    auto fail = [error](const wchar_t* where, int code, DWORD failure) {
        TraceError(where, code, failure);
        if (error) *error = failure;
        return false;
    };
    SYSTEM::UniqueHandle token;
    if (DWORD failure = calls->OpenToken(token))
        return fail(L"HOSTDETAIL::SetPrivilege", RESULT_OPEN_TOKEN_ERROR, failure);
    LUID luid{};
    if (DWORD failure = calls->LookupPrivilege(system, privilege, luid))
        return fail(L"HOSTDETAIL::SetPrivilege", RESULT_LOOKUP_PRIVILEGE_ERROR, failure);
    if (DWORD failure = calls->AdjustPrivilege(token.get(), luid, enable))
        return fail(L"HOSTDETAIL::SetPrivilege", RESULT_ADJUST_PRIVILEGE_ERROR, failure);
    if (error) *error = ERROR_SUCCESS;
    return true;
}

std::wstring IpcShareName(const std::wstring& host) { return L"\\\\" + host + L"\\IPC$"; }

int ShutdownHost(const std::wstring& host, const std::wstring& user, const wchar_t* password) {
    auto calls = ShutdownCallsSlot::Current();
    const std::wstring remote = IpcShareName(host);
    if (!user.empty()) {
        if (DWORD failure = calls->AddConnection(remote, user, password)) {
            TraceError(L"HOSTDETAIL::ShutdownHost", RESULT_LOGON_FAILED, failure);
            return RESULT_LOGON_FAILED;
        }
    }
    int result = RESULT_PRIVILEGE_FAILED;
    const std::wstring privilege = ShutdownPrivilegeName(host);
    if (SetPrivilege(privilege, host, true)) {
        const DWORD failure = calls->InitiateShutdown(host);
        result = failure == ERROR_SUCCESS ? RESULT_SHUTDOWN_SENT : RESULT_SHUTDOWN_FAILED;
        if (failure) TraceError(L"HOSTDETAIL::ShutdownHost InitiateSystemShutdown", RESULT_SHUTDOWN_FAILED, failure);
        // The shutdown has gone out whatever the clean-up does.
        if (!SetPrivilege(privilege, host, false))
            SYSTEM::WriteDebugLog(L"HOSTDETAIL::ShutdownHost: the privilege stays enabled");
    }
    if (!user.empty()) {
        if (DWORD failure = calls->CancelConnection(remote))
            TraceError(L"HOSTDETAIL::ShutdownHost WNetCancelConnection2", RESULT_LOGOFF_FAILED, failure);
    }
    return result;
}

ShutdownAccount ReadShutdownAccount(IniFile& settings) {
    ShutdownAccount account;
    if (settings.ReadInt(SETTINGKEY::AccountType) != 0) {
        account.user = settings.ReadString(SETTINGKEY::UserName);
        if (account.user.size() > static_cast<size_t>(kUserNameLimit)) account.user.resize(kUserNameLimit);
        account.password = settings.GetPassword();
        return account;
    }
    wchar_t name[UNLEN + 1] = {};
    DWORD size = UNLEN + 1;
    if (GetUserNameW(name, &size)) account.user = name;
    return account;
}

}  // namespace HOSTDETAIL
