#pragma once
// The windows ask their confirmation questions only while the Enter key is
// down (the default button pressed from the keyboard); a mouse click acts at
// once. The key state is read through one replaceable probe.

#include <windows.h>

#include <string>

namespace SYSTEM {

bool IsEnterKeyDown();
using EnterKeyProbe = bool (*)();
// Null restores the keyboard's state; returns the previous probe.
EnterKeyProbe SetEnterKeyProbe(EnterKeyProbe probe);

// True at once while Enter is not down; else asks the question (Yes/No,
// question icon, captioned with the owner's title, centred on it) and is
// true only for Yes.
bool ConfirmOnEnterKey(const std::wstring& question, HWND owner);

}  // namespace SYSTEM
