#pragma once
// The window base whose message box becomes a debug-trace line while the
// program runs unattended.

#include <windows.h>

#include <functional>
#include <string>

#include "foundation/window/WindowUtil.h"

class WindowBase : public SYSTEM::WindowUtil {
public:
    WindowBase() = default;
    explicit WindowBase(HWND hwnd) : SYSTEM::WindowUtil(hwnd) {}
    ~WindowBase() override = default;

    // Unattended: shows nothing, hands the text to the debug trace (written
    // only with option "/d") and returns IDOK. May be called from any thread.
    int MessageBox(const std::wstring& text, const wchar_t* caption = nullptr, UINT type = MB_OK) override;

    // True when the settings file may be written. A read-only file is
    // reported (captioned "Corvale5"), the program is asked to quit and false
    // is returned. A missing file is handed to the handler set with
    // SYSTEM::SetMissingSettingsFileHandler, which makes it again.
    bool CheckIniReadOnly();
};

namespace SYSTEM {

// The settings file checked by WindowBase::CheckIniReadOnly (default:
// corvale5.ini in the program folder).
void SetSettingsFilePath(const std::wstring& path);
std::wstring GetSettingsFilePath();
// What WindowBase::CheckIniReadOnly runs when the settings file is missing
// (the settings subsystem sets it); an empty function does nothing.
void SetMissingSettingsFileHandler(std::function<void()> handler);

}  // namespace SYSTEM
