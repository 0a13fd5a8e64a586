#pragma once
// An IP address value with its text forms.
//
// Built from text or from a socket address, it keeps the canonical text
// ("10.1.2.3", or the compressed IPv6 form) beside the binary address in
// network byte order. Texts that are no address give an invalid object with
// family 0 and an empty text; nothing here throws.

#include <winsock2.h>
#include <ws2tcpip.h>
#include <ws2ipdef.h>

#include <list>
#include <string>
#include <string_view>

namespace IP {

// Padding modes of the text constructor and of ToPaddedText.
enum PadMode { PAD_NONE = 0, PAD_SPACE = 1, PAD_ZERO = 2 };

class IPAddrConverter {
public:
    IPAddrConverter(std::wstring_view text, int padMode);
    explicit IPAddrConverter(const SOCKADDR_INET& sa);

    bool IsValid() const { return valid; }
    USHORT GetFamily() const { return family; }
    const std::wstring& GetText() const { return text; }
    const SOCKADDR_INET& GetSockaddr() const { return addr; }
    // The IPv4 address as stored (network byte order).
    ULONG GetIPv4() const { return addr.Ipv4.sin_addr.S_un.S_addr; }
    const IN6_ADDR& GetIPv6() const { return addr.Ipv6.sin6_addr; }

    // True when a local adapter holds this address; the answer is cached.
    bool IsLocalAddress();

    // Sortable text: IPv4 bytes in width 3, IPv6 groups as 4 hexadecimal
    // digits, filled with spaces (mode 1) or zeros (mode 2); mode 0 gives the
    // canonical text.
    std::wstring ToPaddedText(int padMode) const;
    // The stored 32-bit value printed as it lies in memory (no byte swap).
    std::wstring ToDecimalText() const;
    // IPv4 in host order: hexadecimal, padded to 8 digits.
    std::wstring ToHexText(bool padded) const;
    // IPv4 in host order: binary, padded as four groups of 8 joined by " ".
    std::wstring ToBinaryText(bool padded) const;
    // IPv6 as one decimal number; grouped with "," by thousands. Renders the
    // canonical text again from the stored address.
    std::wstring ToIPv6DecimalText(bool grouped);
    std::wstring ToIPv6HexText(bool padded) const;
    std::wstring ToIPv6BinaryText(bool padded) const;

    std::wstring text;   // canonical text; empty when not valid
    SOCKADDR_INET addr;  // network byte order
    bool valid = false;
    UINT localState = 0;  // 0 not tested, 1 local, 2 not local
    USHORT family = 0;    // AF_INET, AF_INET6 or 0

private:
    bool _parse(std::wstring_view source);
    void _render();
};

// The same value under the name the rest of the program uses. Outside this
// namespace write IP::IPAddr: the IP Helper headers define a global IPAddr
// (a ULONG) of their own.
using IPAddr = IPAddrConverter;

// The canonical text of a socket address; false (and an empty text) for
// another family or an address InetNtopW refuses.
bool SockaddrToText(std::wstring& out, SOCKADDR_INET sa);
// Parses one family. IPv4 takes four decimal parts (leading blanks and
// zeros allowed, empty parts skipped) and refuses 0.0.0.0; IPv6 takes what
// InetPtonW takes and refuses ::. The output is zeroed first.
bool TextToSockaddr(USHORT family, SOCKADDR_INET& out, std::wstring_view text);
// "%d.%d.%d.%d" of an address in network order (first octet in the low byte).
std::wstring IPv4ToText(ULONG addr);
// " " for mode 1, "0" for mode 2, "" otherwise.
std::wstring PadString(int padMode);
// "4.3.2.1.in-addr.arpa" for 1.2.3.4 (network order).
std::wstring MakeInAddrArpaName(ULONG addr);
// The 32 nibbles from the last byte backwards, then "ip6.arpa".
std::wstring MakeIp6ArpaName(const BYTE (&bytes)[16]);
std::wstring MakeIp6ArpaName(const IN6_ADDR& addr);
// family 2: an address within 127.0.0.0/8; family 23: exactly ::1.
bool IsLoopbackText(std::wstring_view text, USHORT family);

}  // namespace IP
