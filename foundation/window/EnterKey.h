#pragma once
// The windows ask their confirmation questions only while the Enter key is
// down (the default button pressed from the keyboard); a mouse click acts at
// once. The key state is read through one replaceable probe.

#include <windows.h>

#include <string>

#include "foundation/ServiceSlot.h"

namespace SYSTEM {

// The keyboard's state of the key.
bool KeyboardEnterDown();
struct EnterKeySeam;
using EnterKeySlot = Slot<FunctionSeam<EnterKeySeam, bool(), &KeyboardEnterDown>>;
inline bool IsEnterKeyDown() { return EnterKeySlot::Current()(); }

// True at once while Enter is not down; else asks the question (Yes/No,
// question icon, captioned with the owner's title, centred on it) and is
// true only for Yes.
bool ConfirmOnEnterKey(const std::wstring& question, HWND owner);

}  // namespace SYSTEM
