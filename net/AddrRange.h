#pragma once
// Netmasks, the range grammar and IPv4/IPv6 address arithmetic.
//
// IPv4 addresses are u32 values in network byte order (first octet in the
// low byte); they are turned into host order only to compare and count.
// IPv6 addresses compare byte by byte from the first byte.

#include <winsock2.h>
#include <ws2tcpip.h>
#include <ws2ipdef.h>

#include <set>
#include <string_view>
#include <vector>

namespace IP {

// Codes of ParseAddrRange.
enum RANGE_CODE {
    RANGE_OK = 0,
    RANGE_BAD_PREFIX = 1,  // prefix length outside 1..32 (1..128 for IPv6)
    RANGE_MALFORMED = 2,   // wrong shape, or a part that is no address of the family
    RANGE_REVERSED = 3,    // a from-to range whose first is not below its last
};

// The mask of a prefix length (1..32 or 1..128) as a socket address of the
// family; false for any other length or family. The output is zeroed first.
bool PrefixToMask(int prefix, USHORT family, SOCKADDR_INET& out);
// The address ANDed with the mask of the prefix length.
bool MaskAddress(int prefix, USHORT family, const SOCKADDR_INET& in, SOCKADDR_INET& out);

// Reads "address/prefix" (the network's first and last address),
// "first-last" or a single address of the family into its end points (one
// entry when both ends are equal). The output is cleared first and stays
// empty on every error code.
int ParseAddrRange(USHORT family, std::wstring_view text, std::vector<SOCKADDR_INET>& out);

// -1, 0 or 1 comparing two network-order addresses numerically.
int CompareIPv4(ULONG a, ULONG b);
// a - b modulo 2^32, computed in host order and returned in network order.
ULONG IPv4Diff(ULONG a, ULONG b);

// 128-bit little-endian numbers: a += b, a -= b.
void Add128(BYTE (&a)[16], const BYTE (&b)[16]);
void Sub128(BYTE (&a)[16], const BYTE (&b)[16]);
// The address plus or minus one; wraps at the ends.
void _inc_in6(IN6_ADDR& addr);
void _dec_in6(IN6_ADDR& addr);
IN6_ADDR NextIPv6(IN6_ADDR addr);
IN6_ADDR PrevIPv6(IN6_ADDR addr);

// Byte-wise order of IPv6 addresses.
struct In6Less {
    bool operator()(const IN6_ADDR& a, const IN6_ADDR& b) const;
};
bool In6Equal(const IN6_ADDR& a, const IN6_ADDR& b);

// A half-open IPv4 range [start, end) in network order; a range that ends at
// 255.255.255.255 has the end 0.0.0.0.
struct IPv4Range {
    ULONG start = 0;
    ULONG end = 0;
    bool Contains(ULONG addr) const;
};

// An ordered set of IPv6 addresses.
class IPv6AddrSet : public std::set<IN6_ADDR, In6Less> {
public:
    using std::set<IN6_ADDR, In6Less>::set;
    // True when the address lies between the first and the last member.
    bool Contains(const IN6_ADDR& addr) const;
};

}  // namespace IP
