#pragma once
// Text onto the clipboard as CF_TEXT. Every clipboard call is checked: a
// copy that fails leaves the clipboard closed, frees its memory block and
// reports why, so no caller tells the user of a copy that did not happen.

#include <windows.h>

#include <memory>
#include <string>

namespace SYSTEM {

// The clipboard calls a copy makes, replaceable for tests.
class ClipboardApi {
public:
    virtual ~ClipboardApi() = default;
    virtual bool Open(HWND owner) = 0;
    virtual bool Empty() = 0;
    // True when the clipboard took the block (it owns it from then on).
    virtual bool SetData(UINT format, HGLOBAL block) = 0;
    virtual bool Close() = 0;
};

class PlatformClipboardApi : public ClipboardApi {
public:
    bool Open(HWND owner) override { return OpenClipboard(owner) != FALSE; }
    bool Empty() override { return EmptyClipboard() != FALSE; }
    bool SetData(UINT format, HGLOBAL block) override { return SetClipboardData(format, block) != nullptr; }
    bool Close() override { return CloseClipboard() != FALSE; }
};

std::shared_ptr<ClipboardApi> CurrentClipboardApi();
// nullptr restores the platform's; returns the previous one.
std::shared_ptr<ClipboardApi> SetClipboardApi(std::shared_ptr<ClipboardApi> api);

enum CLIPBOARD_CODE {
    CLIPBOARD_OK = 0,
    CLIPBOARD_NO_MEMORY = 1,  // the block could not be allocated or locked; the clipboard was not touched
    CLIPBOARD_FAILED = 2,     // the clipboard could not be opened, emptied or given the block
};

// Puts the narrow text (with its terminating NUL) on the clipboard as
// CF_TEXT, the owner window opening it. On failure `error` holds the text
// for the user: "メモリの確保に失敗しました。" or
// "クリップボードへのコピーに失敗しました。".
int CopyTextToClipboard(HWND owner, const std::string& text, std::wstring& error);
// The same for wide text, converted to the ANSI code page first.
int CopyTextToClipboard(HWND owner, const std::wstring& text, std::wstring& error);

}  // namespace SYSTEM
