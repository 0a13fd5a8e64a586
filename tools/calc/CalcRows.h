#pragma once
// The arithmetic of the IP address calculator and the texts of its result
// rows: each row is a label, the text the list shows and the text a copy
// takes. Everything here is a function of the address, the prefix length and
// the display form; the calculator's pages only show what it gives.

#include <winsock2.h>
#include <ws2ipdef.h>

#include <map>
#include <string>
#include <vector>

// The display forms of the address rows (the radios of a page).
enum CalcDisplayFormat : int {
    CALC_FORMAT_ADDRESS = 0,
    CALC_FORMAT_HEX = 1,
    CALC_FORMAT_DECIMAL = 2,
    CALC_FORMAT_BINARY = 3,
    CALC_FORMAT_REVERSE_DECIMAL = 4,  // IPv4 only
};

// The roles of the controls of a calculator page.
enum class CalcControl : int {
    HostName = 0,
    Address = 1,
    PrefixCombo = 2,
    MaskCombo = 3,
    MaskBitsCombo = 4,
    ToAddressButton = 5,
    ToHostButton = 6,
    CalcButton = 7,
    ClipAllButton = 8,
    ResultList = 9,
    FormatAddress = 10,
    FormatHex = 11,
    FormatDecimal = 12,
    FormatReverseDecimal = 13,
    FormatBinary = 14,
    None = 15,
};

namespace CALC {

struct CalcRow {
    std::wstring label;
    std::wstring display;  // label TAB display is the list's line
    std::wstring copy;     // what the clipboard gets for the value
};

// Padding of the addresses of each page (IP::PadMode): shown in the list,
// and in the copy text.
constexpr int kIPv4DisplayPad = 1;  // spaces
constexpr int kIPv4CopyPad = 0;     // the canonical text
constexpr int kIPv6DisplayPad = 2;  // zeros
constexpr int kIPv6CopyPad = 2;

// The prefix lengths the pages offer, and the ones chosen at first.
constexpr int kIPv4MaxPrefix = 30;
constexpr int kIPv6MaxPrefix = 128;
constexpr int kIPv4DefaultPrefix = 24;
constexpr int kIPv6DefaultPrefix = 64;

// A row whose copy text is the display text.
CalcRow MakeRow(const std::wstring& label, const std::wstring& display);

// One address in a display form. Format 0 pads with the given modes; an
// unknown format (or the reverse decimal form of an IPv6 address) gives
// empty texts.
CalcRow AddressRow(const std::wstring& label, const SOCKADDR_INET& address, CalcDisplayFormat format,
                   int displayPad, int copyPad);

// The nine rows of an IPv4 address and prefix (1 to 32): address, mask,
// network, first and last host, broadcast (address rows), the in-addr.arpa
// name, the host count (2^(32 - prefix) - 2 as an unsigned 32-bit number)
// and the class letter. No rows for another family or prefix.
std::vector<CalcRow> IPv4Rows(const SOCKADDR_INET& address, int prefix, CalcDisplayFormat format);
// The six rows of an IPv6 address and prefix (1 to 128): address and the
// last address of the range (address rows), the compressed text, the
// ip6.arpa name, the address count (grouped with "," in the list, plain in
// the copy) and the address type.
std::vector<CalcRow> IPv6Rows(const SOCKADDR_INET& address, int prefix, CalcDisplayFormat format);

// "A" to "E" from the leading bits of an address in network byte order.
std::wstring IPv4ClassText(ULONG address);
// The type of an IPv6 address by its first group; empty when no rule holds.
std::wstring IPv6TypeText(const IN6_ADDR& address);
// The last address of the range: every host bit of the address set.
IN6_ADDR IPv6LastAddress(const IN6_ADDR& address, int prefix);
// 2^(128 - prefix) in decimal, grouped with "," by thousands or not.
std::wstring IPv6AddressCount(int prefix, bool grouped);

// The item of each linked prefix list for one prefix length.
std::map<CalcControl, std::wstring> IPv4PrefixTexts(int prefix);
std::map<CalcControl, std::wstring> IPv6PrefixTexts(int prefix);

// Clipboard texts: every row as label TAB copy text CR LF (the last row
// too); one row as label TAB copy text, without a line end.
std::wstring AllRowsText(const std::vector<CalcRow>& rows);
std::wstring RowText(const CalcRow& row);

}  // namespace CALC
