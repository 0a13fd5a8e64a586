// Stands in for the system's nbtstat in the tests: "nbtstat -A address"
// prints the recorded name table of that address.
//
// The recordings are files in the folder named by CORVALE_FAKE_NBTSTAT:
// "<address>.txt" holds the output bytes (ANSI code page), "<address>.wait"
// the milliseconds to wait before printing. Every command line is appended
// to "commands.log" in that folder.

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

std::string ReadFile(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    if (!in) return std::string();
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    wchar_t folder[MAX_PATH] = {};
    if (!GetEnvironmentVariableW(L"CORVALE_FAKE_NBTSTAT", folder, MAX_PATH)) return 2;
    const std::wstring base(folder);
    {
        std::ofstream log((base + L"\\commands.log").c_str(), std::ios::binary | std::ios::app);
        std::wstring line = GetCommandLineW();
        int n = WideCharToMultiByte(CP_UTF8, 0, line.c_str(), -1, nullptr, 0, nullptr, nullptr);
        std::string utf8(n > 0 ? n - 1 : 0, '\0');
        if (n > 1) WideCharToMultiByte(CP_UTF8, 0, line.c_str(), -1, utf8.data(), n, nullptr, nullptr);
        log << utf8 << "\n";
    }
    if (argc < 3 || std::wcscmp(argv[1], L"-A") != 0) return 1;
    const std::wstring address = argv[2];
    const std::string wait = ReadFile(base + L"\\" + address + L".wait");
    if (!wait.empty()) Sleep(static_cast<DWORD>(std::stoul(wait)));
    std::string output = ReadFile(base + L"\\" + address + L".txt");
    if (output.empty()) output = "\r\nHost not found.\r\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), output.data(), static_cast<DWORD>(output.size()), &written, nullptr);
    return 0;
}
