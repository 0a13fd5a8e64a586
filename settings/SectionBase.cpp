#include "settings/SectionBase.h"

#include <algorithm>
#include <climits>

bool SectionBase::HasDefault(const std::wstring&) const { return true; }

bool SectionBase::IsFixedKey(const std::wstring& key) const {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

const DummySection& DummySection::Instance() {
    static DummySection instance;
    return instance;
}

namespace SECTION {

bool IsDigits(std::wstring_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

bool IsSignedNumber(std::wstring_view text) {
    if (!text.empty() && text[0] == L'-') text.remove_prefix(1);
    return IsDigits(text);
}

bool IsNumberedKey(std::wstring_view key, std::wstring_view prefix, int maximum) {
    if (key.size() <= prefix.size() || key.size() > prefix.size() + 2 || key.compare(0, prefix.size(), prefix) != 0)
        return false;
    const std::wstring_view number = key.substr(prefix.size());
    if (!IsDigits(number) || number[0] == L'0') return false;
    const int value = number.size() == 1 ? number[0] - L'0' : (number[0] - L'0') * 10 + (number[1] - L'0');
    return value <= maximum;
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
