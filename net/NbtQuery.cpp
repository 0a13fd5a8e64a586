#include "NbtQuery.h"

#include <shlobj.h>
#include <knownfolders.h>

#include "net/IPAddrConverter.h"
#include "net/NbtController.h"

namespace IP {

namespace {

// Where the system's nbtstat.exe is: a 32-bit process on 64-bit Windows goes
// through "sysnative" to the native system folder; any other process uses
// the system folder itself, never the search path.
std::wstring NbtstatPath() {
    BOOL wow64 = FALSE;
    if (IsWow64Process(GetCurrentProcess(), &wow64) && wow64) {
        PWSTR windows = nullptr;
        std::wstring path;
        if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Windows, 0, nullptr, &windows)) && windows)
            path = std::wstring(windows) + L"\\sysnative\\nbtstat.exe";
        CoTaskMemFree(windows);
        return path;
    }
    wchar_t system[MAX_PATH] = {};
    UINT n = GetSystemDirectoryW(system, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return std::wstring();
    return std::wstring(system) + L"\\nbtstat.exe";
}

}  // namespace

std::wstring NbtQuery::CommandLine(const std::wstring& address) {
    // nbtstat -A takes an IPv4 address.
    IPAddrConverter addr(address, PAD_NONE);
    if (!addr.IsValid() || addr.GetFamily() != AF_INET) return std::wstring();
    std::wstring path = NbtstatPath();
    if (path.empty()) return std::wstring();
    return L"\"" + path + L"\" -A " + addr.GetText();
}

NbtQuery::NbtQuery(std::wstring address) {
    NbtController::GetInstance().AddRef();
    try {
        std::wstring line = CommandLine(address);
        if (!line.empty()) _command = std::make_unique<SYSTEM::CommandRunner>(line);
    } catch (...) {
        NbtController::GetInstance().Release();
        throw;
    }
}

NbtQuery::~NbtQuery() {
    NbtController::GetInstance().Release();
    _command.reset();
}

void NbtQuery::WaitCommand(DWORD timeoutMs) {
    if (_command) _command->Wait(timeoutMs);
}

std::wstring NbtQuery::ParseNameTable(const std::wstring& output) {
    static const std::wstring marker = L"<00>  \u4e00\u610f";
    if (output.size() < 8) return std::wstring();
    const size_t at = output.find(marker);
    if (at == std::wstring::npos || at < 15) return std::wstring();
    std::wstring candidate = output.substr(at - 15, 15);
    if (candidate.compare(0, 3, L"IS~") == 0) return std::wstring();
    static const wchar_t* blanks = L" \t\v\r\n";
    const size_t first = candidate.find_first_not_of(blanks);
    if (first == std::wstring::npos) return std::wstring();
    const size_t last = candidate.find_last_not_of(blanks);
    return candidate.substr(first, last - first + 1);
}

std::wstring NbtQuery::_parse_name() {
    if (!_name.empty()) return _name;
    if (!_command) return std::wstring();
    _name = ParseNameTable(_command->ReadOutput());
    return _name;
}

}  // namespace IP
