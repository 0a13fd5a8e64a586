#include "IPAddressScopeFactory.h"

#include <algorithm>
#include <cstring>

#include "KnownIPv6Addrs.h"

namespace IP {

void IPAddressScopFactoryBase::Add(int kind, const std::wstring& text) {
    if (kind == SCOPE_SEARCH) AddScope(text);
    else if (kind == SCOPE_EXCLUDE) AddExclusion(text);
}

// ---- address traits ----

bool IPv4ScopeTraits::Less(Addr a, Addr b) { return ntohl(a) < ntohl(b); }
IPv4ScopeTraits::Addr IPv4ScopeTraits::Next(Addr a) { return htonl(ntohl(a) + 1); }
IPv4ScopeTraits::Addr IPv4ScopeTraits::Prev(Addr a) { return htonl(ntohl(a) - 1); }
bool IPv4ScopeTraits::IsMax(Addr a) { return a == 0xFFFFFFFFu; }
IPv4ScopeTraits::Addr IPv4ScopeTraits::FromSockaddr(const SOCKADDR_INET& sa) { return sa.Ipv4.sin_addr.S_un.S_addr; }

bool IPv6ScopeTraits::Less(const Addr& a, const Addr& b) { return std::memcmp(&a, &b, 16) < 0; }
IPv6ScopeTraits::Addr IPv6ScopeTraits::Next(const Addr& a) { return NextIPv6(a); }
IPv6ScopeTraits::Addr IPv6ScopeTraits::Prev(const Addr& a) { return PrevIPv6(a); }
bool IPv6ScopeTraits::IsMax(const Addr& a) {
    for (BYTE b : a.u.Byte)
        if (b != 0xFF) return false;
    return true;
}
IPv6ScopeTraits::Addr IPv6ScopeTraits::FromSockaddr(const SOCKADDR_INET& sa) { return sa.Ipv6.sin6_addr; }

// ---- the steps shared by both families ----

template <typename Traits>
typename ScopeFactoryCommon<Traits>::Range ScopeFactoryCommon<Traits>::_parse_range(const std::wstring& text) {
    std::vector<SOCKADDR_INET> ends;
    if (ParseAddrRange(Traits::family, text, ends) != RANGE_OK || ends.empty() ||
        ends.front().si_family != Traits::family)
        return {Addr{}, Addr{}};
    return {Traits::FromSockaddr(ends.front()), Traits::FromSockaddr(ends.back())};
}

template <typename Traits>
void ScopeFactoryCommon<Traits>::_append(std::vector<Range>& list, const Range& range) {
    if (!Traits::Less(range.second, range.first)) list.push_back(range);
}

template <typename Traits>
void ScopeFactoryCommon<Traits>::AddScope(const std::wstring& text) {
    _append(_scopes, _parse_range(text));
}

template <typename Traits>
void ScopeFactoryCommon<Traits>::AddExclusion(const std::wstring& text) {
    _append(_exclusions, _parse_range(text));
}

template <typename Traits>
std::vector<typename ScopeFactoryCommon<Traits>::Range> ScopeFactoryCommon<Traits>::_merge(
    const std::vector<Range>& ranges) {
    std::vector<Range> sorted(ranges);
    std::sort(sorted.begin(), sorted.end(),
              [](const Range& a, const Range& b) { return Traits::Less(a.first, b.first); });
    std::vector<Range> out;
    size_t i = 0;
    while (i < sorted.size()) {
        Range cur = sorted[i++];
        // Join what overlaps or touches; a range ending at the top joins all.
        while (i < sorted.size() &&
               (Traits::IsMax(cur.second) || !Traits::Less(Traits::Next(cur.second), sorted[i].first))) {
            if (Traits::Less(cur.second, sorted[i].second)) cur.second = sorted[i].second;
            ++i;
        }
        out.push_back(cur);
    }
    return out;
}

template <typename Traits>
std::vector<typename ScopeFactoryCommon<Traits>::Range> ScopeFactoryCommon<Traits>::_intersect(
    const std::vector<Range>& ranges) {
    if (ranges.empty()) return {};
    Range cur = ranges.front();
    for (const auto& r : ranges) {
        if (Traits::Less(cur.first, r.first)) cur.first = r.first;
        if (Traits::Less(r.second, cur.second)) cur.second = r.second;
    }
    if (Traits::Less(cur.second, cur.first)) return {};
    return {cur};
}

template <typename Traits>
std::vector<typename ScopeFactoryCommon<Traits>::Range> ScopeFactoryCommon<Traits>::_subtract(
    const std::vector<Range>& ranges, const std::vector<Range>& exclusions) {
    std::vector<Range> pieces(ranges);
    for (const auto& x : exclusions) {
        std::vector<Range> next;
        for (const auto& p : pieces) {
            if (!Traits::Less(p.second, x.first) && !Traits::Less(x.second, p.first)) {
                // The piece below the exclusion and the piece above it.
                if (Traits::Less(p.first, x.first)) next.emplace_back(p.first, Traits::Prev(x.first));
                if (Traits::Less(x.second, p.second)) next.emplace_back(Traits::Next(x.second), p.second);
            } else {
                next.push_back(p);
            }
        }
        pieces.swap(next);
    }
    std::sort(pieces.begin(), pieces.end(),
              [](const Range& a, const Range& b) { return Traits::Less(a.first, b.first); });
    return pieces;
}

template <typename Traits>
std::vector<typename ScopeFactoryCommon<Traits>::Range> ScopeFactoryCommon<Traits>::_evaluate() const {
    return _subtract(_intersect(_scopes), _merge(_exclusions));
}

template class ScopeFactoryCommon<IPv4ScopeTraits>;
template class ScopeFactoryCommon<IPv6ScopeTraits>;

// ---- IPv4: numeric ranges ----

std::vector<IPv4Range> IPAddressScopeFactory<AF_INET>::GetRangeVec() const {
    std::vector<IPv4Range> out;
    for (const auto& r : _evaluate()) out.push_back({r.first, IPv4ScopeTraits::Next(r.second)});
    return out;
}

UINT IPAddressScopeFactory<AF_INET>::GetCount() {
    UINT count = 0;
    for (const auto& r : GetRangeVec()) count += ntohl(IPv4Diff(r.end, r.start));
    return count;
}

// ---- IPv6: the known addresses inside each range ----

std::vector<IPv6AddrSet> IPAddressScopeFactory<AF_INET6>::GetAddrSetVec(bool endsOnly) const {
    std::vector<IPv6AddrSet> out;
    for (const auto& r : _evaluate()) out.push_back(KnownIPv6Addrs::InRange(endsOnly, r.first, r.second));
    return out;
}

UINT IPAddressScopeFactory<AF_INET6>::GetCount() {
    UINT count = 0;
    for (const auto& set : GetAddrSetVec(false)) count += static_cast<UINT>(set.size());
    return count;
}

}  // namespace IP
