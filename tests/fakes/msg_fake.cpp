// Stands in for the system's message program in the tests; it is run from
// the build folder through the program's message-program path, never copied
// into the system folder.
//
// The folder named by CORVALE_FAKE_MSG holds what the test chose and gets
// what the fake saw: "argv.txt" receives the arguments after the program's
// name, one a line (UTF-8); "output.txt" holds the bytes to print (ANSI code
// page), "exitcode.txt" the exit code and "wait.txt" the milliseconds to wait
// before printing.

#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string ReadFile(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    if (!in) return std::string();
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Utf8(const std::wstring& text) {
    int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    wchar_t folder[MAX_PATH] = {};
    if (!GetEnvironmentVariableW(L"CORVALE_FAKE_MSG", folder, MAX_PATH)) return 2;
    const std::wstring base(folder);
    {
        std::ofstream log((base + L"\\argv.txt").c_str(), std::ios::binary | std::ios::trunc);
        // A line break inside an argument is written as "\n".
        for (int i = 1; i < argc; ++i) {
            std::string arg = Utf8(argv[i]);
            std::string escaped;
            for (char c : arg) escaped += c == '\n' ? std::string("\\n") : std::string(1, c);
            log << escaped << "\n";
        }
    }
    const std::string wait = ReadFile(base + L"\\wait.txt");
    if (!wait.empty()) Sleep(static_cast<DWORD>(std::stoul(wait)));
    const std::string output = ReadFile(base + L"\\output.txt");
    DWORD written = 0;
    if (!output.empty())
        WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), output.data(), static_cast<DWORD>(output.size()), &written, nullptr);
    const std::string code = ReadFile(base + L"\\exitcode.txt");
    return code.empty() ? 0 : std::stoi(code);
}
