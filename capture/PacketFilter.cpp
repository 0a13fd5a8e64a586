#include "PacketFilter.h"

#include <algorithm>
#include <map>

#include "foundation/StringUtil.h"
#include "net/AddrRange.h"
#include "net/IPAddrConverter.h"

namespace {

constexpr int kPortLowest = 0;
constexpr int kPortHighest = 65535;
constexpr int kLengthLowest = 1;
constexpr int kLengthHighest = 65535;
// Any number above every port and length; decimal values saturate here so
// that no run of digits can overflow.
constexpr int kValueCeiling = 65536;

bool IsAddrItem(int item) { return item == FILTER_SRCIP || item == FILTER_DSTIP; }
bool IsValueItem(int item) { return item == FILTER_SRCPORT || item == FILTER_DSTPORT || item == FILTER_LEN; }
bool IsKnownAction(int action) { return action == FILTER_INCLUDE || action == FILTER_EXCLUDE; }

int LowestValue(int item) { return item == FILTER_LEN ? kLengthLowest : kPortLowest; }
int HighestValue(int item) { return item == FILTER_LEN ? kLengthHighest : kPortHighest; }

// Spaces and ideographic spaces off both ends.
std::wstring TrimSpaces(const std::wstring& text) {
    auto blank = [](wchar_t c) { return c == L' ' || c == L'\u3000'; };
    size_t b = 0, e = text.size();
    while (b < e && blank(text[b])) ++b;
    while (e > b && blank(text[e - 1])) --e;
    return text.substr(b, e - b);
}

// ASCII digits only, at least one; the value saturates at kValueCeiling.
bool ReadDecimal(const std::wstring& text, int& value) {
    if (text.empty()) return false;
    long long v = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9') return false;
        v = std::min<long long>(v * 10 + (c - L'0'), kValueCeiling);
    }
    value = static_cast<int>(v);
    return true;
}

std::wstring CanonicalAddress(const std::wstring& text) { return IP::IPAddr(text, IP::PAD_NONE).ToPaddedText(IP::PAD_NONE); }

int ValidateAddress(USHORT family, std::wstring& text) {
    std::vector<SOCKADDR_INET> ends;
    switch (IP::ParseAddrRange(family, text, ends)) {
    case IP::RANGE_OK:
        break;
    case IP::RANGE_BAD_PREFIX:
        return FILTER_BAD_PREFIX;
    case IP::RANGE_MALFORMED:
        return FILTER_MALFORMED;
    case IP::RANGE_REVERSED:
        return FILTER_REVERSED;
    default:
        return FILTER_BAD_ITEM;
    }
    const size_t slash = text.find(L'/');
    if (slash != std::wstring::npos) {
        // The prefix stays as written.
        text = CanonicalAddress(text.substr(0, slash)) + text.substr(slash);
        return FILTER_OK;
    }
    std::wstring out;
    for (const auto& piece : STRING::SplitByChar(text, L'-')) {
        if (!out.empty()) out += L'-';
        out += CanonicalAddress(piece);
    }
    text = out;
    return FILTER_OK;
}

int ValidateValue(int item, std::wstring& text) {
    const auto pieces = STRING::SplitByChar(text, L'-');
    if (pieces.empty() || pieces.size() > 2) return FILTER_MALFORMED;
    int values[2] = {};
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (!ReadDecimal(pieces[i], values[i])) return FILTER_MALFORMED;
        if (values[i] < LowestValue(item) || values[i] > HighestValue(item)) return FILTER_MALFORMED;
    }
    if (pieces.size() == 2 && values[0] > values[1]) return FILTER_REVERSED;
    text = std::to_wstring(values[0]);
    if (pieces.size() == 2) text += L"-" + std::to_wstring(values[1]);
    return FILTER_OK;
}

// The code of a key of the table, or nullptr.
const std::wstring* CodeOf(const std::map<int, std::pair<std::wstring, std::wstring>>& table, int key) {
    auto it = table.find(key);
    return it == table.end() ? nullptr : &it->second.second;
}

// The first key (in key order) whose code equals the text exactly.
bool KeyOf(const std::map<int, std::pair<std::wstring, std::wstring>>& table, const std::wstring& code, int& key) {
    for (const auto& [k, row] : table) {
        if (row.second == code) {
            key = k;
            return true;
        }
    }
    return false;
}

// Integer values for the shared normalisation steps.
struct ValueTraits {
    using Addr = int;
    static bool Less(int a, int b) { return a < b; }
    static int Next(int a) { return a + 1; }
    static int Prev(int a) { return a - 1; }
};

template <typename Tr>
bool Equal(const typename Tr::Addr& a, const typename Tr::Addr& b) {
    return !Tr::Less(a, b) && !Tr::Less(b, a);
}

// Merged, ascending, disjoint ranges of one group within [lo, hi] into the
// conditions to apply: the whole domain stays one range of the group's own
// action; an exclude group stays as it is; an include group becomes the
// exclusion of the gaps it leaves.
template <typename Tr>
std::vector<std::pair<typename Tr::Addr, typename Tr::Addr>> GroupRanges(
    const std::vector<std::pair<typename Tr::Addr, typename Tr::Addr>>& merged, const typename Tr::Addr& lo,
    const typename Tr::Addr& hi, int action, int& outAction) {
    using Addr = typename Tr::Addr;
    outAction = FILTER_EXCLUDE;
    if (merged.empty()) return {};
    if (Equal<Tr>(merged.front().first, lo) && Equal<Tr>(merged.front().second, hi)) {
        outAction = action;
        return {merged.front()};
    }
    if (action == FILTER_EXCLUDE) return merged;

    std::vector<std::pair<Addr, Addr>> gaps;
    size_t i = 0;
    Addr gapStart = lo;
    if (Equal<Tr>(merged.front().first, lo)) {
        gapStart = Tr::Next(merged.front().second);
        i = 1;
    }
    bool open = true;
    for (; i < merged.size(); ++i) {
        gaps.emplace_back(gapStart, Tr::Prev(merged[i].first));
        if (Equal<Tr>(merged[i].second, hi)) {
            open = false;
            break;
        }
        gapStart = Tr::Next(merged[i].second);
    }
    if (open) gaps.emplace_back(gapStart, hi);
    return gaps;
}

void AppendRange(IP::IPAddressScopeFactory<AF_INET>& scope, int action, ULONG first, ULONG last) {
    if (action == FILTER_INCLUDE) scope.AppendRangeV4(first, last);
    else if (action == FILTER_EXCLUDE) scope.AppendExclusionV4(first, last);
}

void AppendRange(IP::IPAddressScopeFactory<AF_INET6>& scope, int action, const IN6_ADDR& first,
                 const IN6_ADDR& last) {
    if (action == FILTER_INCLUDE) scope.AppendRangeV6(first, last);
    else if (action == FILTER_EXCLUDE) scope.AppendExclusionV6(first, last);
}

}  // namespace

template <unsigned short Family>
PacketFilterT<Family>::PacketFilterT() {
    // The all-zero address is no host address, so IP::IPAddr leaves it
    // zeroed without a family; the family is set here.
    if constexpr (Family == AF_INET) {
        minAddr = IP::IPAddr(L"0.0.0.0", IP::PAD_NONE).addr;
        maxAddr = IP::IPAddr(L"255.255.255.255", IP::PAD_NONE).addr;
    } else {
        minAddr = IP::IPAddr(L"::", IP::PAD_NONE).addr;
        maxAddr = IP::IPAddr(L"FFFF:FFFF:FFFF:FFFF:FFFF:FFFF:FFFF:FFFF", IP::PAD_NONE).addr;
    }
    minAddr.si_family = Family;
    maxAddr.si_family = Family;
    Reset();
}

template <unsigned short Family>
void PacketFilterT<Family>::Reset() {
    srcScope = std::make_unique<Scope>();
    dstScope = std::make_unique<Scope>();
    srcPortSet = std::make_unique<IP::ScopeListPair>();
    dstPortSet = std::make_unique<IP::ScopeListPair>();
    lenSet = std::make_unique<IP::ScopeListPair>();

    protocols.clear();
    for (const auto& row : ProtocolNameTable()) protocols.push_back(row.first);

    const Addr lo = Traits::FromSockaddr(minAddr), hi = Traits::FromSockaddr(maxAddr);
    AppendRange(*srcScope, FILTER_INCLUDE, lo, hi);
    AppendRange(*dstScope, FILTER_INCLUDE, lo, hi);
    srcPortSet->AddInclude(kPortLowest, kPortHighest);
    dstPortSet->AddInclude(kPortLowest, kPortHighest);
    lenSet->AddInclude(kLengthLowest, kLengthHighest);

    srcRanges = _addr_list(*srcScope);
    dstRanges = _addr_list(*dstScope);
    srcPortRanges = srcPortSet->GetRangeVec();
    dstPortRanges = dstPortSet->GetRangeVec();
    lenRanges = lenSet->GetRangeVec();
}

template <unsigned short Family>
int PacketFilterT<Family>::Validate(int item, std::wstring& text) {
    text = TrimSpaces(text);
    try {
        if (IsAddrItem(item)) return ValidateAddress(Family, text);
        if (IsValueItem(item)) return ValidateValue(item, text);
    } catch (...) {
        // Out of memory while building a text: refused like a bad value.
        return FILTER_MALFORMED;
    }
    return FILTER_BAD_ITEM;
}

template <unsigned short Family>
std::vector<IP::ScopeEntry> PacketFilterT<Family>::FromText(const std::vector<std::wstring>& texts) {
    std::vector<IP::ScopeEntry> out;
    for (const auto& line : texts) {
        auto pieces = STRING::Split(line, L",");
        if (pieces.size() != 3) continue;
        IP::ScopeEntry entry;
        if (!KeyOf(FilterActionTable(), pieces[0], entry.action) || !KeyOf(FilterItemTable(), pieces[1], entry.item))
            continue;
        entry.text = pieces[2];
        if (Validate(entry.item, entry.text) != FILTER_OK) continue;
        out.push_back(std::move(entry));
    }
    return out;
}

template <unsigned short Family>
std::vector<std::wstring> PacketFilterT<Family>::ToText(const std::vector<IP::ScopeEntry>& conditions) {
    std::vector<std::wstring> out;
    for (const auto& c : conditions) {
        const std::wstring* item = CodeOf(FilterItemTable(), c.item);
        const std::wstring* action = CodeOf(FilterActionTable(), c.action);
        if (!item || !action) continue;
        std::wstring value = c.text;
        if (Validate(c.item, value) != FILTER_OK) continue;
        out.push_back(*action + L"," + *item + L"," + value);
    }
    return out;
}

template <unsigned short Family>
std::wstring PacketFilterT<Family>::RangeText(const Addr& first, const Addr& last) {
    auto text = [](const Addr& a) {
        SOCKADDR_INET sa{};
        sa.si_family = Family;
        if constexpr (Family == AF_INET) sa.Ipv4.sin_addr.S_un.S_addr = a;
        else sa.Ipv6.sin6_addr = a;
        return IP::IPAddr(sa).ToPaddedText(IP::PAD_NONE);
    };
    return text(first) + L"-" + text(last);
}

template <unsigned short Family>
std::vector<IP::ScopeEntry> PacketFilterT<Family>::NormalizeAddrGroup(int item, int action,
                                                                      const std::vector<std::wstring>& texts) const {
    if (!IsAddrItem(item) || !IsKnownAction(action)) return {};
    std::vector<std::pair<Addr, Addr>> ranges;
    for (auto value : texts) {
        std::vector<SOCKADDR_INET> ends;
        if (Validate(item, value) != FILTER_OK || IP::ParseAddrRange(Family, value, ends) != IP::RANGE_OK ||
            ends.empty())
            continue;
        ranges.emplace_back(Traits::FromSockaddr(ends.front()), Traits::FromSockaddr(ends.back()));
    }
    int outAction = FILTER_EXCLUDE;
    const auto merged = IP::ScopeFactoryCommon<Traits>::_merge(ranges);
    std::vector<IP::ScopeEntry> out;
    for (const auto& r : GroupRanges<Traits>(merged, Traits::FromSockaddr(minAddr), Traits::FromSockaddr(maxAddr),
                                             action, outAction))
        out.push_back({item, outAction, RangeText(r.first, r.second)});
    return out;
}

template <unsigned short Family>
std::vector<IP::ScopeEntry> PacketFilterT<Family>::NormalizeValueGroup(int item, int action,
                                                                       const std::vector<std::wstring>& texts) {
    if (!IsValueItem(item) || !IsKnownAction(action)) return {};
    std::vector<IP::ScopeListPair::Range> ranges;
    for (auto value : texts) {
        if (Validate(item, value) != FILTER_OK) continue;
        const auto pieces = STRING::SplitByChar(value, L'-');
        int first = 0, last = 0;
        if (pieces.empty() || !ReadDecimal(pieces.front(), first) || !ReadDecimal(pieces.back(), last)) continue;
        ranges.emplace_back(first, last);
    }
    int outAction = FILTER_EXCLUDE;
    const auto merged = IP::ScopeListPair::_merge(ranges);
    std::vector<IP::ScopeEntry> out;
    for (const auto& r : GroupRanges<ValueTraits>(merged, LowestValue(item), HighestValue(item), action, outAction))
        out.push_back({item, outAction, std::to_wstring(r.first) + L"-" + std::to_wstring(r.second)});
    return out;
}

template <unsigned short Family>
bool PacketFilterT<Family>::Apply(std::vector<IP::ScopeEntry>& conditions) {
    std::stable_sort(conditions.begin(), conditions.end(), [](const IP::ScopeEntry& a, const IP::ScopeEntry& b) {
        return a.item != b.item ? a.item < b.item : a.action < b.action;
    });
    std::map<std::pair<int, int>, std::vector<std::wstring>> groups;
    for (const auto& c : conditions) groups[{c.item, c.action}].push_back(c.text);

    for (const auto& [key, texts] : groups) {
        const auto normalised = IsAddrItem(key.first) ? NormalizeAddrGroup(key.first, key.second, texts)
                                                      : NormalizeValueGroup(key.first, key.second, texts);
        for (const auto& entry : normalised)
            if (!ApplyEntry(entry)) return false;
    }
    return true;
}

template <unsigned short Family>
bool PacketFilterT<Family>::ApplyEntry(const IP::ScopeEntry& entry) {
    const auto pieces = STRING::SplitByChar(entry.text, L'-');
    if (IsAddrItem(entry.item)) {
        auto read = [](const std::wstring& text, Addr& out) {
            if (text == (Family == AF_INET ? L"0.0.0.0" : L"::")) {
                out = Addr{};
                return true;
            }
            IP::IPAddr value(text, IP::PAD_NONE);
            if (!value.valid || value.family != Family) return false;
            out = Traits::FromSockaddr(value.addr);
            return true;
        };
        Scope& scope = _scope(entry.item);
        Addr first{}, last{};
        if (!pieces.empty() && read(pieces.front(), first) && read(pieces.back(), last))
            AppendRange(scope, entry.action, first, last);
        AddrList& list = entry.item == FILTER_SRCIP ? srcRanges : dstRanges;
        list = _addr_list(scope);
        return !list.empty();
    }
    if (IsValueItem(entry.item)) {
        IP::ScopeListPair* set = _value_set(entry.item);
        int first = 0, last = 0;
        if (!pieces.empty() && ReadDecimal(pieces.front(), first) && ReadDecimal(pieces.back(), last)) {
            if (entry.action == FILTER_INCLUDE) set->AddInclude(first, last);
            else if (entry.action == FILTER_EXCLUDE) set->AddExclude(first, last);
        }
        ValueList* list = _value_list(entry.item);
        *list = set->GetRangeVec();
        return !list->empty();
    }
    return true;
}

template <unsigned short Family>
bool PacketFilterT<Family>::IsSameCondition(const IP::ScopeEntry& a, const IP::ScopeEntry& b) const {
    auto normalise = [this](const IP::ScopeEntry& c) {
        return IsAddrItem(c.item) ? NormalizeAddrGroup(c.item, c.action, {c.text})
                                  : NormalizeValueGroup(c.item, c.action, {c.text});
    };
    const auto na = normalise(a), nb = normalise(b);
    if (na.size() != nb.size()) return false;
    for (size_t i = 0; i < na.size(); ++i)
        if (na[i].text != nb[i].text) return false;
    return true;
}

template <unsigned short Family>
typename PacketFilterT<Family>::AddrList PacketFilterT<Family>::_addr_list(const Scope& scope) const {
    if constexpr (Family == AF_INET) return scope.GetRangeVec();
    else return scope.GetAddrSetVec(true);
}

template <unsigned short Family>
typename PacketFilterT<Family>::Scope& PacketFilterT<Family>::_scope(int item) const {
    return item == FILTER_SRCIP ? *srcScope : *dstScope;
}

template <unsigned short Family>
IP::ScopeListPair* PacketFilterT<Family>::_value_set(int item) const {
    if (item == FILTER_SRCPORT) return srcPortSet.get();
    if (item == FILTER_DSTPORT) return dstPortSet.get();
    return lenSet.get();
}

template <unsigned short Family>
typename PacketFilterT<Family>::ValueList* PacketFilterT<Family>::_value_list(int item) {
    if (item == FILTER_SRCPORT) return &srcPortRanges;
    if (item == FILTER_DSTPORT) return &dstPortRanges;
    return &lenRanges;
}

template class PacketFilterT<AF_INET>;
template class PacketFilterT<AF_INET6>;
