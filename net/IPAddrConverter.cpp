#include "IPAddrConverter.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "AdapterSource.h"

namespace IP {

namespace {

// InetPtonW and InetNtopW belong to Winsock; it is started once for the
// whole process and left running.
void EnsureWinsock() {
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    (void)started;
}

bool IsBlank(wchar_t c) { return c == L' ' || (c >= L'\t' && c <= L'\r'); }

// Four decimal parts separated by "."; empty parts are skipped, each part may
// start with blanks and leading zeros, nothing else is allowed in it.
bool ParseIPv4(std::wstring_view text, BYTE (&bytes)[4]) {
    int count = 0;
    size_t pos = 0;
    for (;;) {
        size_t end = text.find(L'.', pos);
        if (end == std::wstring_view::npos) end = text.size();
        if (end > pos) {
            if (count == 4) return false;
            size_t k = pos;
            while (k < end && IsBlank(text[k])) ++k;
            if (k == end) return false;
            unsigned value = 0;
            for (; k < end; ++k) {
                wchar_t c = text[k];
                if (c < L'0' || c > L'9') return false;
                value = value * 10 + static_cast<unsigned>(c - L'0');
                if (value > 255) return false;
            }
            bytes[count++] = static_cast<BYTE>(value);
        }
        if (end >= text.size()) break;
        pos = end + 1;
    }
    return count == 4 && (bytes[0] | bytes[1] | bytes[2] | bytes[3]) != 0;
}

bool ParseIPv6(std::wstring_view text, IN6_ADDR& out) {
    // Zone suffixes ("%4") are no part of an address value.
    if (text.empty() || text.find(L'%') != std::wstring_view::npos) return false;
    if (text.find(L'\0') != std::wstring_view::npos) return false;
    EnsureWinsock();
    std::wstring copy(text);
    if (InetPtonW(AF_INET6, copy.c_str(), &out) != 1) return false;
    for (BYTE b : out.u.Byte)
        if (b) return true;
    return false;
}

void AppendDecimal(std::wstring& out, unsigned value, size_t width, wchar_t fill) {
    wchar_t digits[12];
    size_t n = 0;
    do {
        digits[n++] = static_cast<wchar_t>(L'0' + value % 10);
        value /= 10;
    } while (value);
    for (size_t i = n; i < width; ++i) out += fill;
    while (n) out += digits[--n];
}

void AppendHex(std::wstring& out, unsigned value, size_t width, wchar_t fill) {
    static const wchar_t hex[] = L"0123456789abcdef";
    wchar_t digits[8];
    size_t n = 0;
    do {
        digits[n++] = hex[value & 0xF];
        value >>= 4;
    } while (value);
    for (size_t i = n; i < width; ++i) out += fill;
    while (n) out += digits[--n];
}

void AppendBinary(std::wstring& out, unsigned value, size_t width) {
    wchar_t digits[32];
    size_t n = 0;
    do {
        digits[n++] = static_cast<wchar_t>(L'0' + (value & 1));
        value >>= 1;
    } while (value);
    for (size_t i = n; i < width; ++i) out += L'0';
    while (n) out += digits[--n];
}

unsigned Group(const IN6_ADDR& a, int i) {
    return (static_cast<unsigned>(a.u.Byte[2 * i]) << 8) | a.u.Byte[2 * i + 1];
}

}  // namespace

IPAddrConverter::IPAddrConverter(std::wstring_view source, int padMode) : text(source), addr{} {
    if (padMode == PAD_SPACE) std::replace(text.begin(), text.end(), L' ', L'0');
    valid = _parse(text);
    _render();
}

IPAddrConverter::IPAddrConverter(const SOCKADDR_INET& sa) : addr(sa) {
    valid = SockaddrToText(text, addr);
    family = valid ? addr.si_family : 0;
}

bool IPAddrConverter::_parse(std::wstring_view source) {
    std::memset(&addr, 0, sizeof(addr));
    if (TextToSockaddr(AF_INET, addr, source)) {
        family = AF_INET;
        return true;
    }
    if (TextToSockaddr(AF_INET6, addr, source)) {
        family = AF_INET6;
        return true;
    }
    return false;
}

void IPAddrConverter::_render() {
    text.clear();
    if (SockaddrToText(text, addr)) family = addr.si_family;
    else family = 0;
}

bool IPAddrConverter::IsLocalAddress() {
    if (localState == 1 || localState == 2) return localState == 1;
    bool found = false;
    if (family == AF_INET || family == AF_INET6) {
        try {
            std::vector<AdapterRecord> adapters;
            if (CurrentAdapterSource()->ReadAdapters(family, adapters) == NO_ERROR) {
                size_t walked = 0;
                for (const auto& adapter : adapters) {
                    if (found || ++walked > 1000) break;
                    for (const auto& u : adapter.unicast) {
                        if (u.addr.si_family != family) continue;
                        found = family == AF_INET
                                    ? u.addr.Ipv4.sin_addr.S_un.S_addr == addr.Ipv4.sin_addr.S_un.S_addr
                                    : std::memcmp(&u.addr.Ipv6.sin6_addr, &addr.Ipv6.sin6_addr, 16) == 0;
                        if (found) break;
                    }
                }
            }
        } catch (...) {
        }
    }
    localState = found ? 1 : 2;
    return found;
}

std::wstring IPAddrConverter::ToPaddedText(int padMode) const {
    if (padMode != PAD_SPACE && padMode != PAD_ZERO) return text;
    const wchar_t fill = PadString(padMode)[0];
    std::wstring out;
    if (addr.si_family == AF_INET) {
        const BYTE* b = reinterpret_cast<const BYTE*>(&addr.Ipv4.sin_addr);
        for (int i = 0; i < 4; ++i) {
            if (i) out += L'.';
            AppendDecimal(out, b[i], 3, fill);
        }
    } else if (addr.si_family == AF_INET6) {
        for (int i = 0; i < 8; ++i) {
            if (i) out += L':';
            AppendHex(out, Group(addr.Ipv6.sin6_addr, i), 4, fill);
        }
    } else {
        return text;
    }
    return out;
}

std::wstring IPAddrConverter::ToDecimalText() const {
    std::wstring out;
    AppendDecimal(out, addr.Ipv4.sin_addr.S_un.S_addr, 0, L'0');
    return out;
}

std::wstring IPAddrConverter::ToHexText(bool padded) const {
    std::wstring out;
    AppendHex(out, ntohl(addr.Ipv4.sin_addr.S_un.S_addr), padded ? 8 : 0, L'0');
    return out;
}

std::wstring IPAddrConverter::ToBinaryText(bool padded) const {
    std::wstring digits;
    AppendBinary(digits, ntohl(addr.Ipv4.sin_addr.S_un.S_addr), padded ? 32 : 0);
    if (!padded) return digits;
    std::wstring out;
    for (int i = 0; i < 4; ++i) {
        if (i) out += L' ';
        out.append(digits, static_cast<size_t>(i) * 8, 8);
    }
    return out;
}

std::wstring IPAddrConverter::ToIPv6DecimalText(bool grouped) {
    text.clear();
    if (!SockaddrToText(text, addr)) return std::wstring();
    family = addr.si_family;
    // Long division of the 128-bit big-endian number by 10, in 16-bit limbs.
    unsigned limbs[8];
    for (int i = 0; i < 8; ++i) limbs[i] = Group(addr.Ipv6.sin6_addr, i);
    wchar_t digits[40];
    size_t n = 0;
    for (;;) {
        bool zero = true;
        for (unsigned l : limbs)
            if (l) zero = false;
        if (zero) break;
        unsigned rem = 0;
        for (unsigned& l : limbs) {
            unsigned cur = (rem << 16) | l;
            l = cur / 10;
            rem = cur % 10;
        }
        digits[n++] = static_cast<wchar_t>(L'0' + rem);
    }
    if (n == 0) digits[n++] = L'0';  // the address ::
    std::wstring out;
    while (n) {
        --n;
        out += digits[n];
        if (grouped && n && n % 3 == 0) out += L',';
    }
    return out;
}

std::wstring IPAddrConverter::ToIPv6HexText(bool padded) const {
    std::wstring out;
    bool started = padded;
    for (int i = 0; i < 8; ++i) {
        unsigned g = Group(addr.Ipv6.sin6_addr, i);
        if (!started && g == 0 && i != 7) continue;
        AppendHex(out, g, started ? 4 : 0, L'0');
        if (padded && i != 7) out += L' ';
        started = true;
    }
    return out;
}

std::wstring IPAddrConverter::ToIPv6BinaryText(bool padded) const {
    std::wstring out;
    for (int i = 0; i < 8; ++i) {
        AppendBinary(out, Group(addr.Ipv6.sin6_addr, i), (padded || i) ? 16 : 0);
        if (padded && i != 7) out += L':';
    }
    return out;
}

bool SockaddrToText(std::wstring& out, SOCKADDR_INET sa) {
    out.clear();
    if (sa.si_family == AF_INET) {
        out = IPv4ToText(sa.Ipv4.sin_addr.S_un.S_addr);
        return true;
    }
    if (sa.si_family == AF_INET6) {
        EnsureWinsock();
        wchar_t buf[65] = {};
        if (!InetNtopW(AF_INET6, &sa.Ipv6.sin6_addr, buf, 65)) return false;
        out = buf;
        return true;
    }
    return false;
}

bool TextToSockaddr(USHORT family, SOCKADDR_INET& out, std::wstring_view text) {
    std::memset(&out, 0, sizeof(out));
    if (family == AF_INET) {
        BYTE bytes[4];
        if (!ParseIPv4(text, bytes)) return false;
        std::memcpy(&out.Ipv4.sin_addr, bytes, 4);
        out.si_family = AF_INET;
        return true;
    }
    if (family == AF_INET6) {
        IN6_ADDR a;
        if (!ParseIPv6(text, a)) return false;
        out.Ipv6.sin6_addr = a;
        out.si_family = AF_INET6;
        return true;
    }
    return false;
}

std::wstring IPv4ToText(ULONG value) {
    const BYTE* b = reinterpret_cast<const BYTE*>(&value);
    std::wstring out;
    out.reserve(15);
    for (int i = 0; i < 4; ++i) {
        if (i) out += L'.';
        AppendDecimal(out, b[i], 0, L'0');
    }
    return out;
}

std::wstring PadString(int padMode) {
    if (padMode == PAD_SPACE) return L" ";
    if (padMode == PAD_ZERO) return L"0";
    return std::wstring();
}

std::wstring MakeInAddrArpaName(ULONG value) {
    const BYTE* b = reinterpret_cast<const BYTE*>(&value);
    std::wstring out;
    for (int i = 3; i >= 0; --i) {
        AppendDecimal(out, b[i], 0, L'0');
        out += L'.';
    }
    return out + L"in-addr.arpa";
}

std::wstring MakeIp6ArpaName(const BYTE (&bytes)[16]) {
    static const wchar_t hex[] = L"0123456789abcdef";
    std::wstring out;
    out.reserve(72);
    for (int i = 15; i >= 0; --i) {
        out += hex[bytes[i] & 0xF];
        out += L'.';
        out += hex[bytes[i] >> 4];
        out += L'.';
    }
    return out + L"ip6.arpa";
}

std::wstring MakeIp6ArpaName(const IN6_ADDR& addr) { return MakeIp6ArpaName(addr.u.Byte); }

bool IsLoopbackText(std::wstring_view text, USHORT family) {
    if (text.find(L'\0') != std::wstring_view::npos) return false;
    EnsureWinsock();
    std::wstring copy(text);
    if (family == AF_INET) {
        IN_ADDR a;
        if (InetPtonW(AF_INET, copy.c_str(), &a) != 1) return false;
        return a.S_un.S_addr != 0 && a.S_un.S_un_b.s_b1 == 127;
    }
    if (family == AF_INET6) {
        IN6_ADDR a;
        if (InetPtonW(AF_INET6, copy.c_str(), &a) != 1) return false;
        static const BYTE loopback[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
        return std::memcmp(a.u.Byte, loopback, 16) == 0;
    }
    return false;
}

}  // namespace IP
