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

using ScopedClipboard = SYSTEM::ScopedSlot<SYSTEM::ClipboardSlot>;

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
