#pragma once
// Test hosts in network namespaces that a test makes inside its own
// loopback-only namespace (netns_hosts.sh next to the test programs):
// 10.200.1.2 a forwarding router, 10.200.2.2 a host behind it, 10.200.3.2 a
// host that ignores echo requests; and a chain of two forwarding routers,
// 10.200.4.2 (router A) and 10.200.5.2 (router B, whose time-exceeded
// answers come from that address), with 10.200.6.2 a host and 10.200.6.130
// a host that ignores echo requests, both behind router B; 10.200.7.2 a
// host with the fixed MAC address 52:54:00:C0:07:02.

#include <windows.h>

#include <string>

namespace TESTS {

// Wine's ICMP service passes no ICMP error on (a router's time exceeded or
// unreachable answer reads as a time-out); the tests expect that under Wine.
inline bool RunningUnderWine() {
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

inline std::wstring HostsScriptFolder() {
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring folder(self);
    return folder.substr(0, folder.rfind(L'\\'));
}

// The Unix path of a Windows path, through Wine's own conversion.
inline std::wstring UnixPath(const std::wstring& path) {
    using ToUnix = char*(CDECL*)(LPCWSTR);
    auto convert = reinterpret_cast<ToUnix>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!convert) return std::wstring();
    char* unix = convert(path.c_str());
    if (!unix) return std::wstring();
    std::string text(unix);
    HeapFree(GetProcessHeap(), 0, unix);
    return std::wstring(text.begin(), text.end());
}

// Runs the namespace script and waits for the result file it writes.
inline std::string RunHostsScript(const wchar_t* command) {
    const std::wstring folder = HostsScriptFolder();
    const std::wstring tag = std::to_wstring(GetCurrentProcessId() % 100000);
    const std::wstring result = folder + L"\\netns_result_" + tag + L".txt";
    DeleteFileW(result.c_str());
    const std::wstring script = UnixPath(folder + L"\\netns_hosts.sh");
    if (script.empty()) return "no unix path";
    // start takes a quoted first argument for a window title: the paths go
    // unquoted (the build folders have no blanks).
    std::wstring line = L"cmd.exe /c start /wait /unix " + script + L" " + command + L" " + tag + L" " + UnixPath(result);
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi))
        return "cmd did not start";
    WaitForSingleObject(pi.hProcess, 60000);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    for (int i = 0; i < 100; ++i) {
        HANDLE f = CreateFileW(result.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
        if (f != INVALID_HANDLE_VALUE) {
            char buf[64] = {};
            DWORD read = 0;
            ReadFile(f, buf, sizeof(buf) - 1, &read, nullptr);
            CloseHandle(f);
            if (read > 0) {
                DeleteFileW(result.c_str());
                DeleteFileW((result + L".log").c_str());
                std::string text(buf, read);
                while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
                return text;
            }
        }
        Sleep(100);
    }
    return "no result";
}

}  // namespace TESTS
