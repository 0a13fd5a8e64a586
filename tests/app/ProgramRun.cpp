#include "ProgramRun.h"

#include "foundation/ProgramState.h"
#include "foundation/StringUtil.h"
#include "foundation/window/WindowUtil.h"

namespace TESTS {

namespace {

struct Search {
    DWORD pid;
    std::wstring className;
    std::wstring title;
    HWND found;
};

BOOL CALLBACK FindProgramWindow(HWND hwnd, LPARAM param) {
    auto* s = reinterpret_cast<Search*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid != s->pid || !IsWindowVisible(hwnd)) return TRUE;
    if (SYSTEM::GetClassNameString(hwnd) != s->className) return TRUE;
    if (!s->title.empty() && SYSTEM::GetWindowTextString(hwnd) != s->title) return TRUE;
    s->found = hwnd;
    return FALSE;
}

}  // namespace

std::wstring ProgramPath() { return SYSTEM::ProgramFile(L"corvale5.exe"); }

ProgramRun::ProgramRun(const std::vector<std::wstring>& args) {
    std::wstring command = L"\"" + ProgramPath() + L"\"";
    for (const auto& arg : args) command += L" \"" + arg + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return;
    CloseHandle(pi.hThread);
    _process = pi.hProcess;
    _pid = pi.dwProcessId;
}

ProgramRun::~ProgramRun() {
    if (!_process) return;
    if (WaitForSingleObject(_process, 0) == WAIT_TIMEOUT) {
        TerminateProcess(_process, 99);
        WaitForSingleObject(_process, 5000);
    }
    CloseHandle(_process);
}

DWORD ProgramRun::Wait(DWORD milliseconds) {
    if (!_process) return STILL_ACTIVE;
    if (WaitForSingleObject(_process, milliseconds) != WAIT_OBJECT_0) return STILL_ACTIVE;
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(_process, &code);
    return code;
}

HWND ProgramRun::WaitForWindow(const std::wstring& className, const std::wstring& title, DWORD milliseconds) {
    Search search{_pid, className, title, nullptr};
    const DWORD end = GetTickCount() + milliseconds;
    do {
        EnumWindows(FindProgramWindow, reinterpret_cast<LPARAM>(&search));
        if (search.found) return search.found;
        if (_process && WaitForSingleObject(_process, 0) == WAIT_OBJECT_0) return nullptr;
        Sleep(50);
    } while (static_cast<LONG>(end - GetTickCount()) > 0);
    return nullptr;
}

std::wstring ProgramRun::BoxText(HWND box) {
    wchar_t text[1024] = {};
    GetDlgItemTextW(box, 0xFFFF, text, 1024);
    return text;
}

DWORD ProgramRun::Close(HWND frame) {
    PostMessageW(frame, WM_CLOSE, 0, 0);
    return Wait();
}

bool WaitForText(const std::wstring& file, const std::wstring& text, DWORD milliseconds) {
    const DWORD end = GetTickCount() + milliseconds;
    do {
        if (STRING::FromAnsi(ReadBytes(file)).find(text) != std::wstring::npos) return true;
        Sleep(50);
    } while (static_cast<LONG>(end - GetTickCount()) > 0);
    return false;
}

std::wstring WriteSettings(const TempDir& dir, const std::string& lines) {
    return dir.Write(L"settings.ini", "[Corvale]\r\n" + lines);
}

}  // namespace TESTS
