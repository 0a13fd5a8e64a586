#pragma once
// Private-profile reads whose buffers grow until the whole answer fits.

#include <string>
#include <vector>

namespace PROFILE {

std::wstring ReadString(const std::wstring& path, const std::wstring& section, const std::wstring& key,
                        const std::wstring& defaultText);
// Section names in file order.
std::vector<std::wstring> ReadSectionNames(const std::wstring& path);
// The "key=value" lines of a section in file order.
std::vector<std::wstring> ReadSectionLines(const std::wstring& path, const std::wstring& section);

}  // namespace PROFILE
