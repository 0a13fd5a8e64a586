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

template <int Family>
class IPAddressScopeFactory;

template <>
class IPAddressScopeFactory<AF_INET> : public IPAddressScopFactoryBase {
public:
    // An inclusive range (first, last) in network order.
    using Range = std::pair<ULONG, ULONG>;

    // A text that is no range of the family becomes (0.0.0.0, 0.0.0.0).
    void AddScope(const std::wstring& text) override;
    void AddExclusion(const std::wstring& text) override;
    UINT GetCount() override;

    // The disjoint remaining ranges in ascending order, as [first, last + 1).
    std::vector<IPv4Range> GetRangeVec() const;

    // The three steps of the evaluation, also used by the ping sweep.
    // Ranges joined where they overlap or touch, in ascending order.
    static std::vector<Range> _merge(const std::vector<Range>& ranges);
    // The one range all ranges share; none when they do not meet.
    static std::vector<Range> _intersect(const std::vector<Range>& ranges);
    // Every range minus every exclusion, in ascending order.
    static std::vector<Range> _subtract(const std::vector<Range>& ranges, const std::vector<Range>& exclusions);

    const std::vector<Range>& Scopes() const { return _scopes; }
    const std::vector<Range>& Exclusions() const { return _exclusions; }

private:
    static Range _parse_range(const std::wstring& text);
    std::vector<Range> _evaluate() const;

    std::vector<Range> _scopes;
    std::vector<Range> _exclusions;
};

template <>
class IPAddressScopeFactory<AF_INET6> : public IPAddressScopFactoryBase {
public:
    using Range = std::pair<IN6_ADDR, IN6_ADDR>;

    void AddScope(const std::wstring& text) override;
    void AddExclusion(const std::wstring& text) override;
    // Counts the known addresses inside the scope.
    UINT GetCount() override;

    // Appended only when first is not above last.
    void AppendRangeV6(const IN6_ADDR& first, const IN6_ADDR& last);
    void AppendExclusionV6(const IN6_ADDR& first, const IN6_ADDR& last);

    // One set per remaining range: its two ends with endsOnly, else the
    // known addresses inside it.
    std::vector<IPv6AddrSet> GetAddrSetVec(bool endsOnly) const;

    static std::vector<Range> _merge(const std::vector<Range>& ranges);
    static std::vector<Range> _intersect(const std::vector<Range>& ranges);
    static std::vector<Range> _subtract(const std::vector<Range>& ranges, const std::vector<Range>& exclusions);

    const std::vector<Range>& Scopes() const { return _scopes; }
    const std::vector<Range>& Exclusions() const { return _exclusions; }

private:
    static Range _parse_range(const std::wstring& text);
    std::vector<Range> _evaluate() const;

    std::vector<Range> _scopes;
    std::vector<Range> _exclusions;
};

using IPv4ScopeFactory = IPAddressScopeFactory<AF_INET>;
using IPv6ScopeFactory = IPAddressScopeFactory<AF_INET6>;

}  // namespace IP
