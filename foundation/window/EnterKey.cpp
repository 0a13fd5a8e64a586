#include "foundation/window/EnterKey.h"

#include "foundation/window/WindowUtil.h"

namespace SYSTEM {

bool KeyboardEnterDown() { return (GetAsyncKeyState(VK_RETURN) & 0x8000) != 0; }

bool ConfirmOnEnterKey(const std::wstring& question, HWND owner) {
    if (!IsEnterKeyDown()) return true;
    return OwnerCaptionMessageBox(owner, question, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

}  // namespace SYSTEM
