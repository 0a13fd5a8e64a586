#pragma once
// Process-wide values set during start-up.

#include <windows.h>
#include <string>

namespace SYSTEM {

// The folder of the running executable, without a trailing backslash.
const std::wstring& ProgramFolder();
// ProgramFolder() + "\\" + name.
std::wstring ProgramFile(const std::wstring& name);

// The program's web page (the about box and the footer of exported pages).
const wchar_t* ProgramWebPage();

// Option "/t": the program runs unattended (no message boxes are shown).
bool IsUnattended();
void SetUnattended(bool on);

}  // namespace SYSTEM
