#pragma once
// The capture filter of one address family (2 IPv4, 23 IPv6): which
// protocols, source and destination addresses, source and destination ports
// and packet lengths pass.
//
// The user's conditions include or exclude a value, range or prefix of one
// item. Per item they end up as a scope (address items) or a value set
// (ports, length) that starts as the whole domain; include conditions are
// turned into the exclusion of everything they do not cover, so that the
// values that pass are the union of the includes (everything without one)
// minus the union of the excludes. After every change the five lists that
// the capture loop tests are computed afresh: sorted, disjoint ranges, an
// empty list passing nothing.
//
// Text form of one condition: action code, item code and value joined by
// ",": "0,srcip,192.168.1.0/24", "1,dstport,135-139", "0,len,1-1500".

#include <winsock2.h>
#include <ws2tcpip.h>
#include <ws2ipdef.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "capture/FilterTables.h"
#include "capture/ScopeEntry.h"
#include "capture/ScopeListPair.h"
#include "net/IPAddressScopeFactory.h"

// Results of PacketFilterT::Validate.
enum FILTER_CODE {
    FILTER_OK = 0,
    FILTER_MALFORMED = 1,   // not a value of the item, or a number out of range
    FILTER_REVERSED = 2,    // the end of a range before its start
    FILTER_BAD_PREFIX = 3,  // a prefix length outside 1..32 (1..128 for IPv6)
    FILTER_BAD_ITEM = 4,    // no such item
};

// What differs between the families.
template <unsigned short Family>
struct PacketFilterFamily;

template <>
struct PacketFilterFamily<AF_INET> {
    using Traits = IP::IPv4ScopeTraits;        // u32 in network byte order
    using AddrList = std::vector<IP::IPv4Range>;  // (first, last + 1 modulo 2^32)
};

template <>
struct PacketFilterFamily<AF_INET6> {
    using Traits = IP::IPv6ScopeTraits;          // 16 bytes, compared from the first
    using AddrList = std::vector<IP::IPv6AddrSet>;  // {first, last}
};

template <unsigned short Family>
class PacketFilterT {
public:
    using Traits = typename PacketFilterFamily<Family>::Traits;
    using Addr = typename Traits::Addr;
    using AddrList = typename PacketFilterFamily<Family>::AddrList;
    // (first, last + 1) pairs of ports or lengths.
    using ValueList = std::vector<std::pair<int, int>>;
    using Scope = IP::IPAddressScopeFactory<Family>;

    // A filter that passes everything.
    PacketFilterT();
    PacketFilterT(PacketFilterT&&) noexcept = default;
    PacketFilterT& operator=(PacketFilterT&&) noexcept = default;
    PacketFilterT(const PacketFilterT&) = delete;
    PacketFilterT& operator=(const PacketFilterT&) = delete;

    // Back to the defaults: every protocol of ProtocolNameTable, every
    // address, ports 0 to 65535, lengths 1 to 65535.
    void Reset();

    // Conditions from their texts, in order; a text that is not exactly
    // action code, item code and a valid value is left out. The values come
    // back in canonical form.
    static std::vector<IP::ScopeEntry> FromText(const std::vector<std::wstring>& texts);
    // The texts of the conditions; conditions that are not valid are left out.
    static std::vector<std::wstring> ToText(const std::vector<IP::ScopeEntry>& conditions);
    // Checks a value for an item and rewrites it in canonical form (trimmed,
    // addresses in their canonical text, numbers without leading zeros).
    // A FILTER_CODE.
    static int Validate(int item, std::wstring& text);

    // Adds the conditions (sorted in place by item and action) to the
    // filter. False as soon as an item has nothing left to pass; the filter
    // is then partly changed and callers Reset it. Conditions whose value
    // does not validate are passed over.
    bool Apply(std::vector<IP::ScopeEntry>& conditions);
    // True when both conditions select the same values ("80" and "80-80",
    // "10.0.0.0/8" and "10.0.0.0-10.255.255.255").
    bool IsSameCondition(const IP::ScopeEntry& a, const IP::ScopeEntry& b) const;

    // One group of validated values of one item and action as ranges
    // "first-last": an include group becomes the exclusion of the gaps it
    // leaves in the domain; a group that covers the whole domain stays one
    // condition of its own action.
    std::vector<IP::ScopeEntry> NormalizeAddrGroup(int item, int action, const std::vector<std::wstring>& texts) const;
    static std::vector<IP::ScopeEntry> NormalizeValueGroup(int item, int action, const std::vector<std::wstring>& texts);
    // "first-last" in canonical address texts.
    static std::wstring RangeText(const Addr& first, const Addr& last);
    // Adds one normalised condition and recomputes its item's list; false
    // when that list is then empty.
    bool ApplyEntry(const IP::ScopeEntry& entry);

    std::vector<int> protocols;  // protocol numbers that pass, -1 for the unnamed ones
    AddrList srcRanges;
    AddrList dstRanges;
    ValueList srcPortRanges;
    ValueList dstPortRanges;
    ValueList lenRanges;
    std::unique_ptr<Scope> srcScope;
    std::unique_ptr<Scope> dstScope;
    std::unique_ptr<IP::ScopeListPair> srcPortSet;
    std::unique_ptr<IP::ScopeListPair> dstPortSet;
    std::unique_ptr<IP::ScopeListPair> lenSet;
    SOCKADDR_INET minAddr;  // 0.0.0.0 or ::
    SOCKADDR_INET maxAddr;  // 255.255.255.255 or ffff:...:ffff

private:
    AddrList _addr_list(const Scope& scope) const;
    Scope& _scope(int item) const;
    IP::ScopeListPair* _value_set(int item) const;
    ValueList* _value_list(int item);
};

using PacketFilterV4 = PacketFilterT<AF_INET>;
using PacketFilterV6 = PacketFilterT<AF_INET6>;
