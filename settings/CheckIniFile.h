#pragma once
// The settings-file check run at start and before commands that save
// settings: adds the missing general section, repairs the file and repairs
// the name-lookup keys, with the message to show.

#include <string>

#include "settings/IniFile.h"

namespace SYSTEM {

// The text shown for a result of the check or repair ("" for 0).
std::wstring IniResultMessage(IniFile::VALIDATED result);
// The same for the result of a check or repair of `ini`: a line that the
// code page cannot carry is named, so that the user can mend it.
std::wstring IniResultMessage(const IniFile& ini, IniFile::VALIDATED result);

// True when the file is usable (the message may still tell what was
// changed); false with the reason in the message otherwise.
bool CheckIniFile(IniFile& ini, std::wstring& message);

}  // namespace SYSTEM
