#pragma once
// Section "SearchRange": the numbered address ranges of the ping search.
// Keys are "RngeIpv4_" or "RngeIpv6_" followed by digits; a value is the
// kind (0 search, 1 exclude), a comma and a range of the key's family.

#include <array>

#include "net/AdapterInfo.h"
#include "settings/SectionBase.h"

class SearchRangeSection : public SectionBase {
public:
    // Reads the first adapter of each family for the defaults.
    SearchRangeSection();
    bool IsKey(const std::wstring& key) const override;
    bool IsValid(const std::wstring& key, const std::wstring& value) const override;
    // "0," + the first adapter's address "/" prefix length of the key's family.
    std::wstring GetDefault(const std::wstring& key) const override;

private:
    // 0: AF_INET, 1: AF_INET6, -1: no key of this section.
    int _family_index(const std::wstring& key) const;

    std::array<IP::AdapterInfo, 2> adapters{};
    // Each prefix followed by digits, in the order of `prefixes`.
};
