#include "foundation/window/ResourceMenu.h"

namespace WINDOW {

std::wstring LoadResourceString(int id, HINSTANCE instance) {
    if (!instance) instance = GetModuleHandleW(nullptr);
    const wchar_t* text = nullptr;
    // With a zero buffer size the string's place in the resource is returned.
    const int length = LoadStringW(instance, static_cast<UINT>(id), reinterpret_cast<LPWSTR>(&text), 0);
    return length > 0 && text ? std::wstring(text, static_cast<size_t>(length)) : std::wstring();
}

HMENU InsertResourceMenu(HMENU menu, int position, int captionId, const std::vector<int>& items,
                         HINSTANCE instance) {
    HMENU popup = CreatePopupMenu();
    if (!popup) return nullptr;
    for (int id : items) {
        if (id == -1) break;
        if (id == -2) {
            AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        AppendMenuW(popup, MF_STRING, static_cast<UINT_PTR>(id), LoadResourceString(id, instance).c_str());
    }
    const std::wstring caption = LoadResourceString(captionId, instance);
    if (!InsertMenuW(menu, static_cast<UINT>(position), MF_BYPOSITION | MF_POPUP | MF_STRING,
                     reinterpret_cast<UINT_PTR>(popup), caption.c_str())) {
        DestroyMenu(popup);
        return nullptr;
    }
    return popup;
}

HMENU InsertFrameMenu(HWND frame, HMENU popup, int captionId, const std::vector<int>& items, HINSTANCE instance) {
    HMENU menu = frame ? GetMenu(frame) : nullptr;
    if (!menu) return nullptr;
    const int count = GetMenuItemCount(menu);
    int position = -1;
    for (int i = 0; i < count; ++i) {
        if (popup && GetSubMenu(menu, i) == popup) return popup;  // in place already
        wchar_t text[64] = {};
        GetMenuStringW(menu, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
        if (std::wstring(text) == L"ウィンドウ(&W)") position = i;
    }
    if (position < 0) position = 3;
    // A popup that left the bar some other way is not used again.
    if (popup && IsMenu(popup)) DestroyMenu(popup);
    return InsertResourceMenu(menu, position, captionId, items, instance);
}

void RemoveFrameMenu(HWND frame, HMENU& popup) {
    if (!popup) return;
    HMENU menu = frame ? GetMenu(frame) : nullptr;
    const int count = menu ? GetMenuItemCount(menu) : 0;
    bool removed = false;
    for (int i = 0; i < count; ++i) {
        if (GetSubMenu(menu, i) == popup) {
            // Deleting the item destroys the popup.
            removed = DeleteMenu(menu, static_cast<UINT>(i), MF_BYPOSITION) != FALSE;
            break;
        }
    }
    if (!removed && IsMenu(popup)) DestroyMenu(popup);
    popup = nullptr;
}

}  // namespace WINDOW
