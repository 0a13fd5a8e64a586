#include "IPAddressScopeFactory.h"

#include <algorithm>
#include <cstring>

#include "KnownIPv6Addrs.h"

namespace IP {

void IPAddressScopFactoryBase::Add(int kind, const std::wstring& text) {
    if (kind == SCOPE_SEARCH) AddScope(text);
    else if (kind == SCOPE_EXCLUDE) AddExclusion(text);
}

// ---- IPv4 ----

namespace {

using Range4 = IPAddressScopeFactory<AF_INET>::Range;
using Range6 = IPAddressScopeFactory<AF_INET6>::Range;

// Host-order view of a range, for arithmetic.
struct Host4 {
    ULONG first, last;
};
Host4 ToHost(const Range4& r) { return {ntohl(r.first), ntohl(r.second)}; }
Range4 ToNet(ULONG first, ULONG last) { return {htonl(first), htonl(last)}; }

bool Less6(const IN6_ADDR& a, const IN6_ADDR& b) { return std::memcmp(&a, &b, 16) < 0; }
bool IsMax6(const IN6_ADDR& a) {
    for (BYTE b : a.u.Byte)
        if (b != 0xFF) return false;
    return true;
}
bool IsMin6(const IN6_ADDR& a) {
    for (BYTE b : a.u.Byte)
        if (b) return false;
    return true;
}

}  // namespace

Range4 IPAddressScopeFactory<AF_INET>::_parse_range(const std::wstring& text) {
    std::vector<SOCKADDR_INET> ends;
    if (ParseAddrRange(AF_INET, text, ends) != RANGE_OK || ends.empty() || ends.front().si_family != AF_INET)
        return {0, 0};
    return {ends.front().Ipv4.sin_addr.S_un.S_addr, ends.back().Ipv4.sin_addr.S_un.S_addr};
}

void IPAddressScopeFactory<AF_INET>::AddScope(const std::wstring& text) {
    Range r = _parse_range(text);
    if (CompareIPv4(r.first, r.second) <= 0) _scopes.push_back(r);
}

void IPAddressScopeFactory<AF_INET>::AddExclusion(const std::wstring& text) {
    Range r = _parse_range(text);
    if (CompareIPv4(r.first, r.second) <= 0) _exclusions.push_back(r);
}

std::vector<Range4> IPAddressScopeFactory<AF_INET>::_merge(const std::vector<Range>& ranges) {
    std::vector<Host4> sorted;
    sorted.reserve(ranges.size());
    for (const auto& r : ranges) sorted.push_back(ToHost(r));
    std::sort(sorted.begin(), sorted.end(), [](const Host4& a, const Host4& b) { return a.first < b.first; });
    std::vector<Range> out;
    size_t i = 0;
    while (i < sorted.size()) {
        Host4 cur = sorted[i++];
        // Join what overlaps or touches; a range ending at the top joins all.
        while (i < sorted.size() && (cur.last == 0xFFFFFFFFu || sorted[i].first <= cur.last + 1)) {
            cur.last = std::max(cur.last, sorted[i].last);
            ++i;
        }
        out.push_back(ToNet(cur.first, cur.last));
    }
    return out;
}

std::vector<Range4> IPAddressScopeFactory<AF_INET>::_intersect(const std::vector<Range>& ranges) {
    if (ranges.empty()) return {};
    Host4 cur = ToHost(ranges.front());
    for (const auto& r : ranges) {
        Host4 h = ToHost(r);
        cur.first = std::max(cur.first, h.first);
        cur.last = std::min(cur.last, h.last);
    }
    if (cur.first > cur.last) return {};
    return {ToNet(cur.first, cur.last)};
}

std::vector<Range4> IPAddressScopeFactory<AF_INET>::_subtract(const std::vector<Range>& ranges,
                                                              const std::vector<Range>& exclusions) {
    std::vector<Host4> pieces;
    for (const auto& r : ranges) pieces.push_back(ToHost(r));
    for (const auto& x : exclusions) {
        const Host4 hx = ToHost(x);
        std::vector<Host4> next;
        for (const auto& p : pieces) {
            if (hx.first <= p.last && hx.last >= p.first) {
                if (p.first < hx.first) next.push_back({p.first, hx.first - 1});
                if (p.last > hx.last) next.push_back({hx.last + 1, p.last});
            } else {
                next.push_back(p);
            }
        }
        pieces.swap(next);
    }
    std::sort(pieces.begin(), pieces.end(), [](const Host4& a, const Host4& b) { return a.first < b.first; });
    std::vector<Range> out;
    out.reserve(pieces.size());
    for (const auto& p : pieces) out.push_back(ToNet(p.first, p.last));
    return out;
}

std::vector<Range4> IPAddressScopeFactory<AF_INET>::_evaluate() const {
    return _subtract(_intersect(_scopes), _merge(_exclusions));
}

std::vector<IPv4Range> IPAddressScopeFactory<AF_INET>::GetRangeVec() const {
    std::vector<IPv4Range> out;
    for (const auto& r : _evaluate()) out.push_back({r.first, htonl(ntohl(r.second) + 1)});
    return out;
}

UINT IPAddressScopeFactory<AF_INET>::GetCount() {
    UINT count = 0;
    for (const auto& r : GetRangeVec()) count += ntohl(IPv4Diff(r.end, r.start));
    return count;
}

// ---- IPv6 ----

Range6 IPAddressScopeFactory<AF_INET6>::_parse_range(const std::wstring& text) {
    std::vector<SOCKADDR_INET> ends;
    if (ParseAddrRange(AF_INET6, text, ends) != RANGE_OK || ends.empty() || ends.front().si_family != AF_INET6)
        return {IN6_ADDR{}, IN6_ADDR{}};
    return {ends.front().Ipv6.sin6_addr, ends.back().Ipv6.sin6_addr};
}

void IPAddressScopeFactory<AF_INET6>::AddScope(const std::wstring& text) {
    Range r = _parse_range(text);
    AppendRangeV6(r.first, r.second);
}

void IPAddressScopeFactory<AF_INET6>::AddExclusion(const std::wstring& text) {
    Range r = _parse_range(text);
    AppendExclusionV6(r.first, r.second);
}

void IPAddressScopeFactory<AF_INET6>::AppendRangeV6(const IN6_ADDR& first, const IN6_ADDR& last) {
    if (!Less6(last, first)) _scopes.emplace_back(first, last);
}

void IPAddressScopeFactory<AF_INET6>::AppendExclusionV6(const IN6_ADDR& first, const IN6_ADDR& last) {
    if (!Less6(last, first)) _exclusions.emplace_back(first, last);
}

std::vector<Range6> IPAddressScopeFactory<AF_INET6>::_merge(const std::vector<Range>& ranges) {
    std::vector<Range> sorted(ranges);
    std::sort(sorted.begin(), sorted.end(), [](const Range& a, const Range& b) { return Less6(a.first, b.first); });
    std::vector<Range> out;
    size_t i = 0;
    while (i < sorted.size()) {
        Range cur = sorted[i++];
        while (i < sorted.size() && (IsMax6(cur.second) || !Less6(NextIPv6(cur.second), sorted[i].first))) {
            if (Less6(cur.second, sorted[i].second)) cur.second = sorted[i].second;
            ++i;
        }
        out.push_back(cur);
    }
    return out;
}

std::vector<Range6> IPAddressScopeFactory<AF_INET6>::_intersect(const std::vector<Range>& ranges) {
    if (ranges.empty()) return {};
    Range cur = ranges.front();
    for (const auto& r : ranges) {
        if (Less6(cur.first, r.first)) cur.first = r.first;
        if (Less6(r.second, cur.second)) cur.second = r.second;
    }
    if (Less6(cur.second, cur.first)) return {};
    return {cur};
}

std::vector<Range6> IPAddressScopeFactory<AF_INET6>::_subtract(const std::vector<Range>& ranges,
                                                               const std::vector<Range>& exclusions) {
    std::vector<Range> pieces(ranges);
    for (const auto& x : exclusions) {
        std::vector<Range> next;
        for (const auto& p : pieces) {
            if (!Less6(p.second, x.first) && !Less6(x.second, p.first)) {
                if (Less6(p.first, x.first) && !IsMin6(x.first)) next.emplace_back(p.first, PrevIPv6(x.first));
                if (Less6(x.second, p.second) && !IsMax6(x.second)) next.emplace_back(NextIPv6(x.second), p.second);
            } else {
                next.push_back(p);
            }
        }
        pieces.swap(next);
    }
    std::sort(pieces.begin(), pieces.end(), [](const Range& a, const Range& b) { return Less6(a.first, b.first); });
    return pieces;
}

std::vector<Range6> IPAddressScopeFactory<AF_INET6>::_evaluate() const {
    return _subtract(_intersect(_scopes), _merge(_exclusions));
}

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
