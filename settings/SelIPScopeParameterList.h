#pragma once
// The address-range lists of the ping search, one per family, stored in
// section "SearchRange" as "<prefix><n>=<kind>,<range>" with n from 1.

#include <winsock2.h>

#include "settings/Parameter.h"

namespace IP {
// kind 0: a range to search, 1: a range to exclude; other kinds are kept
// and written back but take no part in the scope.
struct IPScopeRecord {
    int kind = 0;
    std::wstring text;
    bool operator==(const IPScopeRecord& other) const { return kind == other.kind && text == other.text; }
};
}  // namespace IP

class SelIPScopeParameterList : public ParameterListBase<IP::IPScopeRecord> {
public:
    using ParameterListBase::ParameterListBase;
    virtual std::wstring GetKeyPrefix() const = 0;
    // Entries of this prefix in ascending order of their number (a later
    // key with the same number wins); malformed entries are skipped.
    void FromString(const KeyTextList& pairs) override;
    // Numbered from 1 in list order.
    KeyTextList ToString() const override;
};

template <int AF>
class SelIPScopeParameterListT : public SelIPScopeParameterList {
public:
    SelIPScopeParameterListT() : SelIPScopeParameterList(L"SearchRange") {}
    std::wstring GetKeyPrefix() const override { return AF == AF_INET ? L"RngeIpv4_" : L"RngeIpv6_"; }
    // The search and excluded ranges leave between 1 and 65,536 disjoint
    // ranges.
    bool IsValid() const override;
};

// The first local adapter's address and prefix length as a range text
// ("192.168.1.10/24"); "" when Winsock does not start or there is none.
std::wstring GetLocalNetworkText(IpType type);
