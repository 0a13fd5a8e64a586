// Start-up of the whole program under Wine: from CreateProcess of
// corvale5.exe to its main window shown and placed, then closed again.
// Each start uses a fresh settings file and trace folder; no search runs.
// Ready is the window property the main window sets once it is placed.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "foundation/ProgramState.h"

namespace {

struct FindFrame {
    DWORD pid;
    HWND found;
};

BOOL CALLBACK FindProgramFrame(HWND hwnd, LPARAM param) {
    auto* f = reinterpret_cast<FindFrame*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    wchar_t cls[64] = {};
    GetClassNameW(hwnd, cls, 64);
    if (pid == f->pid && IsWindowVisible(hwnd) && std::wstring(cls) == L"Corvale5") {
        f->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

// Seconds to the placed main window; negative on failure.
double OneStart(const std::wstring& folder, double& shownSeconds) {
    const std::wstring settings = folder + L"\\settings.ini";
    const std::wstring trace = folder + L"\\trace.log";
    {
        std::ofstream out(settings.c_str(), std::ios::binary | std::ios::trunc);
        out << "[Corvale]\r\n";
    }
    DeleteFileW(trace.c_str());
    std::wstring command = L"\"" + SYSTEM::ProgramFile(L"corvale5.exe") + L"\" /i \"" + settings + L"\" /d \"" +
                           trace + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    BenchClock clock;
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return -1;
    CloseHandle(pi.hThread);
    double ready = -1;
    shownSeconds = -1;
    FindFrame frame{pi.dwProcessId, nullptr};
    while (clock.Seconds() < 30) {
        if (!frame.found) {
            EnumWindows(FindProgramFrame, reinterpret_cast<LPARAM>(&frame));
            if (frame.found) shownSeconds = clock.Seconds();
        }
        if (frame.found && GetPropW(frame.found, L"Corvale5.Ready")) {
            ready = clock.Seconds();
            break;
        }
        if (WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0) break;
        Sleep(2);
    }
    if (frame.found) PostMessageW(frame.found, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(pi.hProcess, 20000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 99);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    if (ready < 0)
        std::printf("startup: no ready window after %.1f s (window %s, exit code %lu)\n", clock.Seconds(),
                    frame.found ? "shown" : "not shown", static_cast<unsigned long>(code));
    CloseHandle(pi.hProcess);
    DeleteFileW(settings.c_str());
    DeleteFileW(trace.c_str());
    DeleteFileW((folder + L"\\corvale.db").c_str());
    return ready;
}

}  // namespace

int main() {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring folder = std::wstring(temp) + L"corvale_startup_bench_" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);
    std::vector<double> ready, shown;
    for (int i = 0; i < 5; ++i) {
        double shownSeconds = 0;
        const double seconds = OneStart(folder, shownSeconds);
        if (seconds < 0) {
            std::printf("startup: corvale5.exe did not reach a ready main window\n");
            RemoveDirectoryW(folder.c_str());
            return 1;
        }
        ready.push_back(seconds);
        shown.push_back(shownSeconds);
    }
    RemoveDirectoryW(folder.c_str());
    std::sort(ready.begin(), ready.end());
    std::sort(shown.begin(), shown.end());
    std::printf("startup_to_main_window_shown_ms (median of 5, whole process under Wine): %.0f\n", shown[2] * 1000);
    std::printf("startup_to_ready_main_window_ms (median of 5, placed, whole process under Wine): %.0f\n",
                ready[2] * 1000);
    std::printf("startup_to_ready_main_window_ms (fastest of 5): %.0f\n", ready[0] * 1000);
    return 0;
}
