#pragma once
// Starts corvale5.exe (beside the test executable) and looks at its
// windows from outside, as a user would.

#include <windows.h>

#include <string>
#include <vector>

#include "TestSupport.h"

namespace TESTS {

class ProgramRun {
public:
    // Starts the program with the arguments (each quoted).
    explicit ProgramRun(const std::vector<std::wstring>& args);
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    bool Started() const { return _process != nullptr; }
    DWORD Pid() const { return _pid; }
    // The exit code, or STILL_ACTIVE after the time-out.
    DWORD Wait(DWORD milliseconds = 20000);
    // The visible top-level window of the program with the class (and,
    // when given, the title), waited for; null after the time-out.
    HWND WaitForWindow(const std::wstring& className, const std::wstring& title = L"", DWORD milliseconds = 20000);
    // The text of a message box's message.
    static std::wstring BoxText(HWND box);
    // Closes the main window and waits for the exit code.
    DWORD Close(HWND frame);

private:
    HANDLE _process = nullptr;
    DWORD _pid = 0;
};

// The program's path.
std::wstring ProgramPath();
// Waits until the file holds the text; false after the time-out.
bool WaitForText(const std::wstring& file, const std::wstring& text, DWORD milliseconds = 20000);
// A settings file with these lines in a folder.
std::wstring WriteSettings(const TempDir& dir, const std::string& lines);

}  // namespace TESTS
