#include "AddrRange.h"

#include <cstring>

#include "IPAddrConverter.h"
#include "net/ValueValidator.h"

namespace IP {

namespace {

int CompareBytes(const SOCKADDR_INET& a, const SOCKADDR_INET& b, USHORT family) {
    if (family == AF_INET) return CompareIPv4(a.Ipv4.sin_addr.S_un.S_addr, b.Ipv4.sin_addr.S_un.S_addr);
    return std::memcmp(&a.Ipv6.sin6_addr, &b.Ipv6.sin6_addr, 16);
}

bool ReadAddress(USHORT family, std::wstring_view text, SOCKADDR_INET& out) {
    IPAddrConverter value(text, PAD_NONE);
    if (!value.valid || value.family != family) return false;
    out = value.addr;
    return true;
}

int ParsePrefixForm(USHORT family, std::wstring_view addrText, std::wstring_view prefixText,
                    std::vector<SOCKADDR_INET>& out) {
    const std::wstring prefixCopy(prefixText);
    int code = VALID::ValueValidator::IsNumberText(prefixCopy.c_str());
    if (code == VALID::NUMBER_NOT_NUMBER) return RANGE_MALFORMED;
    // A run of digits too long for an int is as much out of range as 33.
    if (code != VALID::NUMBER_OK) return RANGE_BAD_PREFIX;
    const int prefix = std::stoi(prefixCopy);
    if (prefix < 1 || prefix > (family == AF_INET ? 32 : 128)) return RANGE_BAD_PREFIX;

    SOCKADDR_INET addr;
    if (!ReadAddress(family, addrText, addr)) return RANGE_MALFORMED;
    SOCKADDR_INET start, mask;
    if (!MaskAddress(prefix, family, addr, start) || !PrefixToMask(prefix, family, mask)) return RANGE_MALFORMED;
    SOCKADDR_INET end = start;
    if (family == AF_INET) {
        end.Ipv4.sin_addr.S_un.S_addr = start.Ipv4.sin_addr.S_un.S_addr | ~mask.Ipv4.sin_addr.S_un.S_addr;
    } else {
        for (int i = 0; i < 16; ++i) end.Ipv6.sin6_addr.u.Byte[i] |= static_cast<BYTE>(~mask.Ipv6.sin6_addr.u.Byte[i]);
    }
    out.push_back(start);
    if (CompareBytes(start, end, family) != 0) out.push_back(end);
    return RANGE_OK;
}

}  // namespace

bool PrefixToMask(int prefix, USHORT family, SOCKADDR_INET& out) {
    std::memset(&out, 0, sizeof(out));
    out.si_family = family;
    if (family == AF_INET) {
        if (prefix < 1 || prefix > 32) return false;
        ULONG bits = prefix == 32 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> prefix);
        out.Ipv4.sin_addr.S_un.S_addr = htonl(bits);
        return true;
    }
    if (family == AF_INET6) {
        if (prefix < 1 || prefix > 128) return false;
        for (int i = 0; i < 16; ++i) {
            int bits = prefix - i * 8;
            if (bits >= 8) out.Ipv6.sin6_addr.u.Byte[i] = 0xFF;
            else if (bits > 0) out.Ipv6.sin6_addr.u.Byte[i] = static_cast<BYTE>(0xFF << (8 - bits));
        }
        return true;
    }
    return false;
}

bool MaskAddress(int prefix, USHORT family, const SOCKADDR_INET& in, SOCKADDR_INET& out) {
    SOCKADDR_INET mask;
    if ((family != AF_INET && family != AF_INET6) || !PrefixToMask(prefix, family, mask)) return false;
    out = in;
    if (family == AF_INET) {
        out.Ipv4.sin_addr.S_un.S_addr &= mask.Ipv4.sin_addr.S_un.S_addr;
    } else {
        for (int i = 0; i < 16; ++i) out.Ipv6.sin6_addr.u.Byte[i] &= mask.Ipv6.sin6_addr.u.Byte[i];
    }
    return true;
}

int ParseAddrRange(USHORT family, std::wstring_view text, std::vector<SOCKADDR_INET>& out) {
    out.clear();
    try {
        const size_t slash = text.find(L'/');
        const size_t dash = text.find(L'-');
        const bool prefixForm = slash != std::wstring_view::npos;
        const wchar_t separator = prefixForm ? L'/' : L'-';
        const size_t at = prefixForm ? slash : dash;
        if (at == std::wstring_view::npos) {
            SOCKADDR_INET single;
            if (!ReadAddress(family, text, single)) return RANGE_MALFORMED;
            out.push_back(single);
            return RANGE_OK;
        }
        // Exactly two pieces around the separator.
        if (text.find(separator, at + 1) != std::wstring_view::npos) return RANGE_MALFORMED;
        const std::wstring_view first = text.substr(0, at);
        const std::wstring_view second = text.substr(at + 1);
        if (prefixForm) {
            int code = ParsePrefixForm(family, first, second, out);
            if (code != RANGE_OK) out.clear();
            return code;
        }
        SOCKADDR_INET lo, hi;
        if (!ReadAddress(family, first, lo) || !ReadAddress(family, second, hi)) return RANGE_MALFORMED;
        if (CompareBytes(lo, hi, family) >= 0) return RANGE_REVERSED;
        out.push_back(lo);
        out.push_back(hi);
        return RANGE_OK;
    } catch (...) {
        out.clear();
        return RANGE_MALFORMED;
    }
}

int CompareIPv4(ULONG a, ULONG b) {
    ULONG ha = ntohl(a), hb = ntohl(b);
    return ha < hb ? -1 : (ha > hb ? 1 : 0);
}

ULONG IPv4Diff(ULONG a, ULONG b) { return htonl(ntohl(a) - ntohl(b)); }

void Add128(BYTE (&a)[16], const BYTE (&b)[16]) {
    unsigned carry = 0;
    for (int i = 0; i < 16; ++i) {
        unsigned sum = a[i] + b[i] + carry;
        a[i] = static_cast<BYTE>(sum);
        carry = sum >> 8;
    }
}

void Sub128(BYTE (&a)[16], const BYTE (&b)[16]) {
    int borrow = 0;
    for (int i = 0; i < 16; ++i) {
        int diff = static_cast<int>(a[i]) - b[i] - borrow;
        borrow = diff < 0 ? 1 : 0;
        a[i] = static_cast<BYTE>(diff + (borrow << 8));
    }
}

namespace {
const BYTE kOne[16] = {1};

void Step(IN6_ADDR& addr, bool up) {
    BYTE reversed[16];
    for (int i = 0; i < 16; ++i) reversed[i] = addr.u.Byte[15 - i];
    if (up) Add128(reversed, kOne);
    else Sub128(reversed, kOne);
    for (int i = 0; i < 16; ++i) addr.u.Byte[i] = reversed[15 - i];
}
}  // namespace

void _inc_in6(IN6_ADDR& addr) { Step(addr, true); }
void _dec_in6(IN6_ADDR& addr) { Step(addr, false); }
IN6_ADDR NextIPv6(IN6_ADDR addr) {
    _inc_in6(addr);
    return addr;
}
IN6_ADDR PrevIPv6(IN6_ADDR addr) {
    _dec_in6(addr);
    return addr;
}

bool In6Less::operator()(const IN6_ADDR& a, const IN6_ADDR& b) const { return std::memcmp(&a, &b, 16) < 0; }
bool In6Equal(const IN6_ADDR& a, const IN6_ADDR& b) { return std::memcmp(&a, &b, 16) == 0; }

bool IPv4Range::Contains(ULONG addr) const {
    ULONG a = ntohl(addr), s = ntohl(start), last = ntohl(end) - 1;
    return s <= a && a <= last;
}

bool IPv6AddrSet::Contains(const IN6_ADDR& addr) const {
    if (empty()) return false;
    In6Less less;
    return !less(addr, *begin()) && !less(*rbegin(), addr);
}

}  // namespace IP
