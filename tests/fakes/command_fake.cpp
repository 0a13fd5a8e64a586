// Stands in for the system's network commands that the test prefix lacks
// (tracert, route, pathping, getmac): copied into the system folder under
// their names, it answers as the recordings of the test say.
//
// The recordings are files in the folder named by CORVALE_FAKE_COMMANDS,
// each named after the program ("tracert"):
//   <name>.txt      the output bytes (ANSI code page)
//   <name>.help.txt the output when "/?" is among the arguments
//   <name>.exit     the exit code (decimal)
//   <name>.wait     milliseconds to wait before printing
//   <name>.forever  when present, the program never ends after printing
//                   (<name>.help.forever the same for the help)
// The program writes its process id to <name>.pid and appends its command
// line to commands.log.

#include <windows.h>

#include <cwchar>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string ReadFile(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    if (!in) return std::string();
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string Utf8(const std::wstring& text) {
    int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? static_cast<size_t>(n - 1) : 0, '\0');
    if (n > 1) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), n, nullptr, nullptr);
    return out;
}

void Print(const std::string& bytes) {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD written = 0;
        if (!WriteFile(out, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &written, nullptr) ||
            written == 0)
            return;
        done += written;
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring name(self);
    name = name.substr(name.find_last_of(L'\\') + 1);
    if (name.size() > 4) name.resize(name.size() - 4);
    for (auto& c : name) c = static_cast<wchar_t>(towlower(c));

    wchar_t folder[MAX_PATH] = {};
    if (!GetEnvironmentVariableW(L"CORVALE_FAKE_COMMANDS", folder, MAX_PATH)) {
        Print("no recordings\r\n");
        return 1;
    }
    const std::wstring base = std::wstring(folder) + L"\\" + name;
    {
        std::ofstream log((std::wstring(folder) + L"\\commands.log").c_str(), std::ios::binary | std::ios::app);
        log << Utf8(GetCommandLineW()) << "\n";
        std::ofstream pid((base + L".pid").c_str(), std::ios::binary | std::ios::trunc);
        pid << GetCurrentProcessId();
    }
    bool help = false;
    for (int i = 1; i < argc; ++i) help = help || std::wcscmp(argv[i], L"/?") == 0;
    const std::wstring kind = help ? base + L".help" : base;

    const std::string wait = ReadFile(base + L".wait");
    if (!help && !wait.empty()) Sleep(static_cast<DWORD>(std::stoul(wait)));
    Print(ReadFile(kind + L".txt"));
    if (Exists(kind + L".forever")) {
        for (;;) Sleep(1000);
    }
    const std::string code = ReadFile(base + L".exit");
    return help || code.empty() ? 0 : static_cast<int>(std::stoul(code));
}
