#pragma once
// Runs the main window inside the test process.

#include <windows.h>

#include <functional>
#include <string>

namespace TESTS {

// Creates the main window with the settings file, runs `check` once the
// window is up, closes it and returns the exit code of its message loop.
int RunMainWindow(const std::wstring& settings, std::function<void(HWND)> check);

}  // namespace TESTS
