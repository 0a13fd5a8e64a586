#pragma once
// The schema of one section of the settings file: its name, its keys, which
// values are acceptable and what a key's default text is. Section objects
// hold no stored values.
//
// Keys and section names compare exactly (case-sensitive), although the
// private-profile calls of the platform do not.

#include <string_view>
#include <string>
#include <vector>

class SectionBase {
public:
    virtual ~SectionBase() = default;
    virtual bool IsKey(const std::wstring& key) const = 0;
    virtual bool IsValid(const std::wstring& key, const std::wstring& value) const = 0;
    virtual std::wstring GetDefault(const std::wstring& key) const = 0;
    virtual std::wstring GetName() const { return name; }
    // Whether the repair may replace an invalid value by GetDefault(key).
    virtual bool HasDefault(const std::wstring& key) const;

protected:
    SectionBase() = default;
    SectionBase(const SectionBase&) = default;
    SectionBase& operator=(const SectionBase&) = default;

    // The common key test: one of the fixed keys.
    bool IsFixedKey(const std::wstring& key) const;

    std::wstring name;
    std::vector<std::wstring> keys;
    std::vector<std::wstring> prefixes;
};

namespace SECTION {

// The checks of key names and values scan the text once: they see text of
// any length (a settings file is edited by hand), where a backtracking
// regular expression takes time or stack that grows with it.

// Plain decimal digits, at least one.
bool IsDigits(std::wstring_view text);
// Digits with an optional "-" in front.
bool IsSignedNumber(std::wstring_view text);
// `prefix` followed by a number from 1 to `maximum` (below 100) written
// without leading zeros.
bool IsNumberedKey(std::wstring_view key, std::wstring_view prefix, int maximum);
// Digits converted to int; a number that does not fit gives INT_MAX.
int SaturatingToInt(const std::wstring& digits);
// Digits converted to int; false when the number does not fit.
bool CheckedToInt(const std::wstring& digits, int& value);

}  // namespace SECTION

// Stands for a section the registry lacks: no keys, nothing valid.
class DummySection : public SectionBase {
public:
    static const DummySection& Instance();
    bool IsKey(const std::wstring&) const override { return false; }
    bool IsValid(const std::wstring&, const std::wstring&) const override { return false; }
    std::wstring GetDefault(const std::wstring&) const override { return L""; }
};
