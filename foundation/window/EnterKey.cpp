#include "foundation/window/EnterKey.h"

#include <atomic>

#include "foundation/window/WindowUtil.h"

namespace SYSTEM {

namespace {

bool KeyboardEnterDown() { return (GetAsyncKeyState(VK_RETURN) & 0x8000) != 0; }

std::atomic<EnterKeyProbe> g_probe{&KeyboardEnterDown};

}  // namespace

bool IsEnterKeyDown() { return g_probe.load()(); }

EnterKeyProbe SetEnterKeyProbe(EnterKeyProbe probe) {
    return g_probe.exchange(probe ? probe : &KeyboardEnterDown);
}

bool ConfirmOnEnterKey(const std::wstring& question, HWND owner) {
    if (!IsEnterKeyDown()) return true;
    return OwnerCaptionMessageBox(owner, question, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

}  // namespace SYSTEM
