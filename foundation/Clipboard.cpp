#include "foundation/Clipboard.h"

#include <cstring>

#include "foundation/StringUtil.h"
#include "net/ServiceSlot.h"

namespace SYSTEM {

namespace {

using Slot = IP::ServiceSlot<ClipboardApi, PlatformClipboardApi>;

const wchar_t kNoMemory[] = L"メモリの確保に失敗しました。";
const wchar_t kFailed[] = L"クリップボードへのコピーに失敗しました。";

}  // namespace

std::shared_ptr<ClipboardApi> CurrentClipboardApi() { return Slot::Current(); }

std::shared_ptr<ClipboardApi> SetClipboardApi(std::shared_ptr<ClipboardApi> api) { return Slot::Set(std::move(api)); }

int CopyTextToClipboard(HWND owner, const std::string& text, std::wstring& error) {
    error.clear();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, text.size() + 1);
    void* data = block ? GlobalLock(block) : nullptr;
    if (!data) {
        if (block) GlobalFree(block);
        error = kNoMemory;
        return CLIPBOARD_NO_MEMORY;
    }
    std::memcpy(data, text.c_str(), text.size() + 1);
    GlobalUnlock(block);

    const auto api = CurrentClipboardApi();
    if (!api->Open(owner)) {
        GlobalFree(block);
        error = kFailed;
        return CLIPBOARD_FAILED;
    }
    if (!api->Empty() || !api->SetData(CF_TEXT, block)) {
        api->Close();
        GlobalFree(block);
        error = kFailed;
        return CLIPBOARD_FAILED;
    }
    // The clipboard owns the block now; a failing close leaves it there.
    api->Close();
    return CLIPBOARD_OK;
}

int CopyTextToClipboard(HWND owner, const std::wstring& text, std::wstring& error) {
    return CopyTextToClipboard(owner, STRING::WideToMultiByte(text, CP_ACP), error);
}

}  // namespace SYSTEM
