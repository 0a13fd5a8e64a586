#pragma once
// Runs the main window inside the test process.

#include <windows.h>

#include <functional>
#include <string>

namespace TESTS {

// Creates the main window with the settings file, runs `check` once the
// window is up, closes it and returns the exit code of its message loop.
int RunMainWindow(const std::wstring& settings, std::function<void(HWND)> check);

// Runs the unattended run ("/t") with the settings file inside the test
// process (so that a test can reach the result database it writes to),
// the log going to the folder under the name; returns its exit code.
int RunUnattended(const std::wstring& settings, const std::wstring& logFolder, const std::wstring& logFileName);

}  // namespace TESTS
