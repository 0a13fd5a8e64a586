#include "settings/ProfileIo.h"

#include <windows.h>

#include <algorithm>

namespace PROFILE {

namespace {

constexpr DWORD kFirstSize = 1024;
constexpr DWORD kLargestSize = 64u * 1024 * 1024;

// Calls read(buffer, size) with growing buffers while the answer fills the
// buffer up to the truncation mark (size - full).
template <typename Read>
std::vector<wchar_t> ReadGrowing(Read read, DWORD full) {
    for (DWORD size = kFirstSize;; size *= 2) {
        std::vector<wchar_t> buffer(size, L'\0');
        DWORD got = read(buffer.data(), size);
        if (got < size - full || size >= kLargestSize) {
            buffer.resize(std::min<size_t>(got, size));
            return buffer;
        }
    }
}

// Splits a list of NUL-terminated strings, stopping at the first empty one.
std::vector<std::wstring> SplitStrings(const std::vector<wchar_t>& buffer) {
    std::vector<std::wstring> out;
    size_t start = 0;
    while (start < buffer.size()) {
        size_t end = start;
        while (end < buffer.size() && buffer[end] != L'\0') ++end;
        if (end == start) break;
        out.emplace_back(buffer.data() + start, end - start);
        start = end + 1;
    }
    return out;
}

}  // namespace

std::wstring ReadString(const std::wstring& path, const std::wstring& section, const std::wstring& key,
                        const std::wstring& defaultText) {
    auto buffer = ReadGrowing(
        [&](wchar_t* b, DWORD size) {
            return GetPrivateProfileStringW(section.c_str(), key.c_str(), defaultText.c_str(), b, size, path.c_str());
        },
        1);
    return std::wstring(buffer.data(), buffer.size());
}

int ReadNumber(const std::wstring& path, const SETTINGKEY::Name& name) {
    return static_cast<int>(
        GetPrivateProfileIntW(name.section, name.key, SETTINGKEY::NumberDefault(name), path.c_str()));
}

std::vector<std::wstring> ReadSectionNames(const std::wstring& path) {
    return SplitStrings(ReadGrowing(
        [&](wchar_t* b, DWORD size) { return GetPrivateProfileSectionNamesW(b, size, path.c_str()); }, 2));
}

std::vector<std::wstring> ReadSectionLines(const std::wstring& path, const std::wstring& section) {
    return SplitStrings(ReadGrowing(
        [&](wchar_t* b, DWORD size) { return GetPrivateProfileSectionW(section.c_str(), b, size, path.c_str()); },
        2));
}

}  // namespace PROFILE
