#pragma once
// Private-profile reads whose buffers grow until the whole answer fits.

#include <string>
#include <vector>

#include "settings/SettingKeys.h"

namespace PROFILE {

std::wstring ReadString(const std::wstring& path, const std::wstring& section, const std::wstring& key,
                        const std::wstring& defaultText);
// A key of the table: its number, or its file default when the key is
// missing; the platform's reading of the number (leading digits) is kept.
int ReadNumber(const std::wstring& path, const SETTINGKEY::Name& name);
// Section names in file order.
std::vector<std::wstring> ReadSectionNames(const std::wstring& path);
// The "key=value" lines of a section in file order.
std::vector<std::wstring> ReadSectionLines(const std::wstring& path, const std::wstring& section);

}  // namespace PROFILE
