#pragma once
// Clipboard calls that fail at one step and otherwise reach the system, and
// the clipboard's text read back.

#include <windows.h>

#include <memory>
#include <string>

#include "foundation/Clipboard.h"

namespace TESTS {

class FakeClipboard : public SYSTEM::PlatformClipboardApi {
public:
    enum Step { NONE = -1, OPEN = 0, EMPTY = 1, SET_DATA = 2 };
    explicit FakeClipboard(int failAt = NONE) : failAt(failAt) {}
    bool Open(HWND owner) override { return failAt != OPEN && PlatformClipboardApi::Open(owner); }
    bool Empty() override { return failAt != EMPTY && PlatformClipboardApi::Empty(); }
    bool SetData(UINT format, HGLOBAL data) override {
        block = data;
        this->format = format;
        return failAt != SET_DATA && PlatformClipboardApi::SetData(format, data);
    }
    bool Close() override {
        ++closes;
        return PlatformClipboardApi::Close();
    }

    int failAt;
    int closes = 0;
    HGLOBAL block = nullptr;  // the block the copy offered
    UINT format = 0;
};

// Installs clipboard calls for the life of the object.
class ScopedClipboard {
public:
    explicit ScopedClipboard(std::shared_ptr<SYSTEM::ClipboardApi> api) : _previous(SYSTEM::SetClipboardApi(api)) {}
    ~ScopedClipboard() { SYSTEM::SetClipboardApi(_previous); }
    ScopedClipboard(const ScopedClipboard&) = delete;
    ScopedClipboard& operator=(const ScopedClipboard&) = delete;

private:
    std::shared_ptr<SYSTEM::ClipboardApi> _previous;
};

// The CF_TEXT on the clipboard; "<none>" without text, "<not opened>" when
// the clipboard is held elsewhere.
inline std::string ClipboardText() {
    if (!OpenClipboard(nullptr)) return "<not opened>";
    std::string text = "<none>";
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        text = static_cast<const char*>(GlobalLock(data));
        GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
}

}  // namespace TESTS
