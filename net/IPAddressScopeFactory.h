#pragma once
// Address scopes: the user's search ranges and excluded ranges of one family
// combined into the disjoint ranges that a search visits.
//
// The search ranges narrow each other (their intersection is searched); the
// excluded ranges are joined and cut out of it. IPv4 scopes are handed out
// as half-open numeric ranges; IPv6 scopes as the known IPv6 addresses
// (KnownIPv6Addrs) that fall inside each remaining range.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AddrRange.h"

namespace IP {

// Kinds of a range text.
enum SCOPE_KIND { SCOPE_SEARCH = 0, SCOPE_EXCLUDE = 1 };

class IPAddressScopFactoryBase {
public:
    virtual ~IPAddressScopFactoryBase() = default;
    virtual void AddScope(const std::wstring& text) = 0;
    virtual void AddExclusion(const std::wstring& text) = 0;
    // Kind 0 adds a search range, kind 1 an excluded range; other kinds
    // add nothing.
    virtual void Add(int kind, const std::wstring& text);
    // The number of addresses the scope covers (modulo 2^32).
    virtual UINT GetCount() = 0;
};

// What the scope arithmetic needs to know of one family's addresses.
struct IPv4ScopeTraits {
    using Addr = ULONG;  // network order
    static constexpr USHORT family = AF_INET;
    static bool Less(Addr a, Addr b);
    static Addr Next(Addr a);
    static Addr Prev(Addr a);
    static bool IsMax(Addr a);
    static Addr FromSockaddr(const SOCKADDR_INET& sa);
};

struct IPv6ScopeTraits {
    using Addr = IN6_ADDR;
    static constexpr USHORT family = AF_INET6;
    static bool Less(const Addr& a, const Addr& b);
    static Addr Next(const Addr& a);
    static Addr Prev(const Addr& a);
    static bool IsMax(const Addr& a);
    static Addr FromSockaddr(const SOCKADDR_INET& sa);
};

// The search and exclusion lists of one family and the three steps that
// reduce them to disjoint ranges.
template <typename Traits>
class ScopeFactoryCommon : public IPAddressScopFactoryBase {
public:
    using Addr = typename Traits::Addr;
    // An inclusive range (first, last).
    using Range = std::pair<Addr, Addr>;

    // A text that is no range of the family becomes the all-zero range.
    void AddScope(const std::wstring& text) override;
    void AddExclusion(const std::wstring& text) override;

    // The steps of the evaluation, also used by the ping sweep.
    // Ranges joined where they overlap or touch, in ascending order.
    static std::vector<Range> _merge(const std::vector<Range>& ranges);
    // The one range all ranges share; none when they do not meet.
    static std::vector<Range> _intersect(const std::vector<Range>& ranges);
    // Every range minus every exclusion, in ascending order.
    static std::vector<Range> _subtract(const std::vector<Range>& ranges, const std::vector<Range>& exclusions);

    const std::vector<Range>& Scopes() const { return _scopes; }
    const std::vector<Range>& Exclusions() const { return _exclusions; }

protected:
    static Range _parse_range(const std::wstring& text);
    // Appends the range unless its first is above its last.
    static void _append(std::vector<Range>& list, const Range& range);
    // The intersection of the search ranges minus the joined exclusions.
    std::vector<Range> _evaluate() const;

    std::vector<Range> _scopes;
    std::vector<Range> _exclusions;
};

template <int Family>
class IPAddressScopeFactory;

template <>
class IPAddressScopeFactory<AF_INET> : public ScopeFactoryCommon<IPv4ScopeTraits> {
public:
    UINT GetCount() override;
    // Network-order ends; skipped when first is above last.
    void AppendRangeV4(ULONG first, ULONG last) { _append(_scopes, {first, last}); }
    void AppendExclusionV4(ULONG first, ULONG last) { _append(_exclusions, {first, last}); }
    // The disjoint remaining ranges in ascending order, as [first, last + 1).
    std::vector<IPv4Range> GetRangeVec() const;
};

template <>
class IPAddressScopeFactory<AF_INET6> : public ScopeFactoryCommon<IPv6ScopeTraits> {
public:
    // Counts the known addresses inside the scope.
    UINT GetCount() override;
    void AppendRangeV6(const IN6_ADDR& first, const IN6_ADDR& last) { _append(_scopes, {first, last}); }
    void AppendExclusionV6(const IN6_ADDR& first, const IN6_ADDR& last) { _append(_exclusions, {first, last}); }
    // One set per remaining range: its two ends with endsOnly, else the
    // known addresses inside it.
    std::vector<IPv6AddrSet> GetAddrSetVec(bool endsOnly) const;
};

using IPv4ScopeFactory = IPAddressScopeFactory<AF_INET>;
using IPv6ScopeFactory = IPAddressScopeFactory<AF_INET6>;

}  // namespace IP
