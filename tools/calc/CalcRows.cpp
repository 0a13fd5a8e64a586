#include "tools/calc/CalcRows.h"

#include <cstring>

#include "net/AddrRange.h"
#include "net/IPAddrConverter.h"

namespace CALC {

namespace {

SOCKADDR_INET IPv4Sockaddr(ULONG networkOrder) {
    SOCKADDR_INET sa{};
    sa.si_family = AF_INET;
    sa.Ipv4.sin_addr.S_un.S_addr = networkOrder;
    return sa;
}

SOCKADDR_INET IPv6Sockaddr(const IN6_ADDR& address) {
    SOCKADDR_INET sa{};
    sa.si_family = AF_INET6;
    sa.Ipv6.sin6_addr = address;
    return sa;
}

// The four bytes in the other order.
ULONG ReverseBytes(ULONG value) {
    const BYTE* b = reinterpret_cast<const BYTE*>(&value);
    const BYTE reversed[4] = {b[3], b[2], b[1], b[0]};
    ULONG out;
    std::memcpy(&out, reversed, 4);
    return out;
}

unsigned Group(const IN6_ADDR& a, int i) { return (static_cast<unsigned>(a.u.Byte[2 * i]) << 8) | a.u.Byte[2 * i + 1]; }

void SetGroup(IN6_ADDR& a, int i, unsigned value) {
    a.u.Byte[2 * i] = static_cast<BYTE>(value >> 8);
    a.u.Byte[2 * i + 1] = static_cast<BYTE>(value);
}

}  // namespace

CalcRow MakeRow(const std::wstring& label, const std::wstring& display) { return CalcRow{label, display, display}; }

CalcRow AddressRow(const std::wstring& label, const SOCKADDR_INET& address, CalcDisplayFormat format,
                   int displayPad, int copyPad) {
    CalcRow row{label, L"", L""};
    IP::IPAddr value(address);
    if (address.si_family == AF_INET) {
        switch (format) {
        case CALC_FORMAT_ADDRESS:
            row.display = value.ToPaddedText(displayPad);
            row.copy = value.ToPaddedText(copyPad);
            break;
        case CALC_FORMAT_HEX:
            row.display = value.ToHexText(true);
            row.copy = value.ToHexText(false);
            break;
        case CALC_FORMAT_DECIMAL:
            // The number that orders like the dotted address.
            row.display = row.copy =
                IP::IPAddr(IPv4Sockaddr(ReverseBytes(address.Ipv4.sin_addr.S_un.S_addr))).ToDecimalText();
            break;
        case CALC_FORMAT_BINARY:
            row.display = value.ToBinaryText(true);
            row.copy = value.ToBinaryText(false);
            break;
        case CALC_FORMAT_REVERSE_DECIMAL:
            row.display = row.copy = value.ToDecimalText();
            break;
        }
    } else if (address.si_family == AF_INET6) {
        switch (format) {
        case CALC_FORMAT_ADDRESS:
            row.display = value.ToPaddedText(displayPad);
            row.copy = value.ToPaddedText(copyPad);
            break;
        case CALC_FORMAT_HEX:
            row.display = value.ToIPv6HexText(true);
            row.copy = value.ToIPv6HexText(false);
            break;
        case CALC_FORMAT_DECIMAL:
            row.display = value.ToIPv6DecimalText(true);
            row.copy = value.ToIPv6DecimalText(false);
            break;
        case CALC_FORMAT_BINARY:
            row.display = value.ToIPv6BinaryText(true);
            row.copy = value.ToIPv6BinaryText(false);
            break;
        case CALC_FORMAT_REVERSE_DECIMAL:
            break;
        }
    }
    return row;
}

std::wstring IPv4ClassText(ULONG address) {
    static const struct {
        ULONG bits;
        const wchar_t* letter;
    } kClasses[] = {{0xF0000000u, L"E"}, {0xE0000000u, L"D"}, {0xC0000000u, L"C"}, {0x80000000u, L"B"}, {0, L"A"}};
    const ULONG host = ntohl(address);
    for (const auto& c : kClasses)
        if ((host & c.bits) == c.bits) return c.letter;
    return L"A";
}

std::vector<CalcRow> IPv4Rows(const SOCKADDR_INET& address, int prefix, CalcDisplayFormat format) {
    SOCKADDR_INET mask, network;
    if (address.si_family != AF_INET || !IP::PrefixToMask(prefix, AF_INET, mask) ||
        !IP::MaskAddress(prefix, AF_INET, address, network))
        return {};
    const ULONG maskHost = ntohl(mask.Ipv4.sin_addr.S_un.S_addr);
    const ULONG networkHost = ntohl(network.Ipv4.sin_addr.S_un.S_addr);
    const ULONG broadcastHost = networkHost | ~maskHost;
    const ULONG hosts = (prefix == 32 ? 1u : (1u << (32 - prefix))) - 2u;

    auto row = [&](const wchar_t* label, ULONG networkOrder) {
        return AddressRow(label, IPv4Sockaddr(networkOrder), format, kIPv4DisplayPad, kIPv4CopyPad);
    };
    const ULONG input = address.Ipv4.sin_addr.S_un.S_addr;
    return {
        row(L"IPアドレス", input),
        row(L"サブネットマスク", mask.Ipv4.sin_addr.S_un.S_addr),
        row(L"ネットワークアドレス", htonl(networkHost)),
        row(L"ホストアドレス 開始", htonl(networkHost + 1)),
        row(L"ホストアドレス 終了", htonl(broadcastHost - 1)),
        row(L"ブロードキャストアドレス", htonl(broadcastHost)),
        MakeRow(L"逆引き表記", IP::MakeInAddrArpaName(input)),
        MakeRow(L"ホストアドレス数", std::to_wstring(hosts)),
        MakeRow(L"アドレスクラス", IPv4ClassText(input)),
    };
}

std::wstring IPv6TypeText(const IN6_ADDR& address) {
    const unsigned first = Group(address, 0);
    if ((first & 0xE000) == 0x2000) return L"グローバルユニキャストアドレス";
    if (first == 0xFE80) return L"リンクローカルアドレス";
    if ((first & 0xFFC0) == 0xFEC0) return L"サイトローカルアドレス";
    if ((first & 0xFF00) == 0xFF00) return L"マルチキャストアドレス";
    bool loopback = Group(address, 7) == 1;
    for (int i = 0; i < 7 && loopback; ++i) loopback = Group(address, i) == 0;
    return loopback ? L"ループバックアドレス" : L"";
}

IN6_ADDR IPv6LastAddress(const IN6_ADDR& address, int prefix) {
    IN6_ADDR last = address;
    const int whole = prefix / 16, rest = prefix % 16;
    for (int i = 0; i < 8; ++i) {
        if (i > whole) SetGroup(last, i, 0xFFFF);
        else if (i == whole) SetGroup(last, i, Group(last, i) | (0xFFFFu >> rest));
    }
    return last;
}

std::wstring IPv6AddressCount(int prefix, bool grouped) {
    SOCKADDR_INET mask;
    if (!IP::PrefixToMask(prefix, AF_INET6, mask)) return L"";
    // NOT mask + 1, added as a little-endian number.
    BYTE count[16];
    for (int i = 0; i < 16; ++i) count[i] = static_cast<BYTE>(~mask.Ipv6.sin6_addr.u.Byte[15 - i]);
    static const BYTE kOne[16] = {1};
    IP::Add128(count, kOne);
    IN6_ADDR value;
    for (int i = 0; i < 16; ++i) value.u.Byte[i] = count[15 - i];
    return IP::IPAddr(IPv6Sockaddr(value)).ToIPv6DecimalText(grouped);
}

std::vector<CalcRow> IPv6Rows(const SOCKADDR_INET& address, int prefix, CalcDisplayFormat format) {
    if (address.si_family != AF_INET6 || prefix < 1 || prefix > 128) return {};
    auto row = [&](const wchar_t* label, const IN6_ADDR& value) {
        return AddressRow(label, IPv6Sockaddr(value), format, kIPv6DisplayPad, kIPv6CopyPad);
    };
    const IN6_ADDR& input = address.Ipv6.sin6_addr;
    return {
        row(L"IPアドレス", input),
        row(L"範囲内の最終アドレス", IPv6LastAddress(input, prefix)),
        MakeRow(L"省略表記", IP::IPAddr(address).ToPaddedText(IP::PAD_NONE)),
        MakeRow(L"逆引き表記", IP::MakeIp6ArpaName(input)),
        CalcRow{L"アドレス数", IPv6AddressCount(prefix, true), IPv6AddressCount(prefix, false)},
        MakeRow(L"アドレスタイプ", IPv6TypeText(input)),
    };
}

std::map<CalcControl, std::wstring> IPv4PrefixTexts(int prefix) {
    SOCKADDR_INET mask;
    if (!IP::PrefixToMask(prefix, AF_INET, mask)) return {};
    const IP::IPAddr value(mask);
    return {{CalcControl::PrefixCombo, std::to_wstring(prefix)},
            {CalcControl::MaskCombo, value.ToPaddedText(kIPv4DisplayPad)},
            {CalcControl::MaskBitsCombo, value.ToBinaryText(true)}};
}

std::map<CalcControl, std::wstring> IPv6PrefixTexts(int prefix) {
    SOCKADDR_INET mask;
    if (!IP::PrefixToMask(prefix, AF_INET6, mask)) return {};
    return {{CalcControl::PrefixCombo, std::to_wstring(prefix)},
            {CalcControl::MaskCombo, IP::IPAddr(mask).ToPaddedText(kIPv6DisplayPad)}};
}

std::wstring RowText(const CalcRow& row) { return row.label + L"\t" + row.copy; }

std::wstring AllRowsText(const std::vector<CalcRow>& rows) {
    std::wstring text;
    for (const auto& row : rows) text += RowText(row) + L"\r\n";
    return text;
}

}  // namespace CALC
