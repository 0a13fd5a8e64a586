#include "settings/SectionBase.h"

#include <algorithm>
#include <climits>
#include <regex>

bool SectionBase::HasDefault(const std::wstring&) const { return true; }

bool SectionBase::IsFixedKey(const std::wstring& key) const {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

const DummySection& DummySection::Instance() {
    static DummySection instance;
    return instance;
}

namespace SECTION {

bool FullMatch(const std::wstring& text, const std::wregex& pattern) { return std::regex_match(text, pattern); }

bool IsDigits(const std::wstring& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

bool CheckedToInt(const std::wstring& digits, int& value) {
    long long n = 0;
    for (wchar_t c : digits) {
        n = n * 10 + (c - L'0');
        if (n > INT_MAX) return false;
    }
    value = static_cast<int>(n);
    return true;
}

int SaturatingToInt(const std::wstring& digits) {
    int value = 0;
    return CheckedToInt(digits, value) ? value : INT_MAX;
}

}  // namespace SECTION
