#include "HostSendActions.h"

#include <winsock2.h>
#include <windows.h>
#include <winnetwk.h>

#include <cstdio>
#include <vector>

#include "foundation/StringUtil.h"
#include "foundation/SystemQueries.h"
#include "foundation/Trace.h"
#include "net/NameResolution.h"

namespace HOSTDETAIL {

std::wstring HostResultText(int code, unsigned long error, bool unresolved) {
    switch (code) {
    case 0: return L"MACアドレスが不明です。";
    case 1: return L"WakeOnLANパケットを送信しました。";
    case 2: return L"WakeOnLANに失敗しました。";
    case 3: return unresolved ? L"名前解決できないホストです。" : L"ホスト名が不明です。";
    case 4: return L"シャットダウン失敗：ログオン出来ません。";
    case 5: return L"シャットダウン失敗：リモートシャットダウン権が設定できません。";
    case 6: return L"シャットダウン失敗：不明なエラー。";
    case 7: return L"シャットダウン失敗：ログオフ出来ません。";
    case 8: return L"シャットダウンコマンドの送信が完了しました。";
    case 9: return L"OpenProcessToken Error Code : " + std::to_wstring(error);
    case 10: return L"LookupPrivilegeValue Error Code : " + std::to_wstring(error);
    case 11: return L"AdjustTokenPrivileges Error Code : " + std::to_wstring(error);
    case 12: return L"メモリの確保に失敗しました。";
    default: return L"";
    }
}

bool IsWakeOnLanTarget(const std::wstring& macText) {
    if (macText.empty() || macText == L"-") return false;
    return STRING::SplitByChar(macText, L'-').size() == 6;
}

namespace {

bool SetPrivilege(const wchar_t* name, const std::wstring& system, bool enable) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
        SYSTEM::WriteDebugLog(HostResultText(9, GetLastError(), false).c_str());
        return false;
    }
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    bool ok = LookupPrivilegeValueW(system.c_str(), name, &privileges.Privileges[0].Luid) != FALSE;
    if (!ok) {
        SYSTEM::WriteDebugLog(HostResultText(10, GetLastError(), false).c_str());
    } else {
        privileges.Privileges[0].Attributes = enable ? SE_PRIVILEGE_ENABLED : 0;
        ok = AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr) != FALSE &&
             GetLastError() != ERROR_NOT_ALL_ASSIGNED;
        if (!ok) SYSTEM::WriteDebugLog(HostResultText(11, GetLastError(), false).c_str());
    }
    CloseHandle(token);
    return ok;
}

class PlatformSendActions : public SendActions {
public:
    int SendMagicPacket(const std::wstring& macText) override {
        unsigned int b[6] = {};
        if (swscanf(macText.c_str(), L"%02X-%02X-%02X-%02X-%02X-%02X", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]) != 6)
            return 2;
        unsigned char packet[102];
        for (int i = 0; i < 6; ++i) packet[i] = 0xFF;
        for (int copy = 0; copy < 16; ++copy)
            for (int i = 0; i < 6; ++i) packet[6 + copy * 6 + i] = static_cast<unsigned char>(b[i]);
        WSADATA data;
        if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return 2;
        int result = 2;
        SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        if (s != INVALID_SOCKET) {
            BOOL on = TRUE;
            if (setsockopt(s, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on), sizeof(on)) == 0) {
                sockaddr_in to{};
                to.sin_family = AF_INET;
                to.sin_port = htons(9);
                to.sin_addr.s_addr = INADDR_BROADCAST;
                const int sent = sendto(s, reinterpret_cast<const char*>(packet), sizeof(packet), 0,
                                        reinterpret_cast<sockaddr*>(&to), sizeof(to));
                if (sent == static_cast<int>(sizeof(packet))) result = 1;
            }
            closesocket(s);
        }
        WSACleanup();
        return result;
    }

    int ShutdownHost(const std::wstring& host, const std::wstring& user, const wchar_t* password) override {
        const std::wstring remote = L"\\\\" + host + L"\\IPC$";
        std::vector<wchar_t> remoteName(remote.begin(), remote.end());
        remoteName.push_back(L'\0');
        if (!user.empty()) {
            NETRESOURCEW resource{};
            resource.dwType = RESOURCETYPE_DISK;
            resource.lpRemoteName = remoteName.data();
            if (WNetAddConnection2W(&resource, password, user.c_str(), CONNECT_UPDATE_PROFILE) != NO_ERROR) return 4;
        }
        IP::AddressResolver resolved;
        IP::ResolveHostName(resolved, 60000, host);
        const wchar_t* privilege = resolved.isLocal ? L"SeShutdownPrivilege" : L"SeRemoteShutdownPrivilege";
        int result = 5;
        if (SetPrivilege(privilege, host, true)) {
            std::vector<wchar_t> machine(host.begin(), host.end());
            machine.push_back(L'\0');
            // Once it was sent, the shutdown stands: a failed clean-up is only traced.
            result = InitiateSystemShutdownW(machine.data(), nullptr, 30, TRUE, FALSE) ? 8 : 6;
            if (!SetPrivilege(privilege, host, false)) CV_TRACE(L"HOSTDETAIL::ShutdownHost", L"privilege not dropped");
        }
        if (!user.empty() && WNetCancelConnection2W(remoteName.data(), CONNECT_UPDATE_PROFILE, FALSE) != NO_ERROR)
            CV_TRACE(L"HOSTDETAIL::ShutdownHost", L"WNetCancelConnection2W: " + std::to_wstring(GetLastError()));
        return result;
    }

    void OpenMessageSend(const std::wstring&, const std::wstring&) override {}

    bool MessageCommandAvailable() override { return SYSTEM::MsgExeExists(); }
};

}  // namespace

SendSeam::Value SendSeam::Default() { return std::make_shared<PlatformSendActions>(); }

}  // namespace HOSTDETAIL
