#include "tools/bulkconv/AddressScan.h"

#include <winsock2.h>
#include <algorithm>
#include <ws2tcpip.h>

namespace BULKCONV {

namespace {

// The longest address text: an IPv6 address with an IPv4 tail.
constexpr size_t kMaxAddress = 45;

// InetPtonW belongs to Winsock, started once for the process.
void EnsureWinsock() {
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    (void)started;
}

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsHex(unsigned char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// A character of an address text.
bool IsAddressChar(unsigned char c) { return IsHex(c) || c == ':' || c == '.'; }
// A character that makes the text next to it part of a word.
bool IsWordChar(unsigned char c) { return IsDigit(c) || IsLetter(c) || c == '_'; }

// The kind of the character before the one looked at.
enum class Before { Other, Word, Colon, Dot, DigitDot };

// The longest whole address that starts at `start`, its end or 0. It ends
// where its run of address characters ends and no word goes on; or before
// a "." that a letter (a host name's next label) or nothing follows; or,
// for a dotted quad, before the ":" of a port.
size_t AddressEnd(std::string_view line, size_t start) {
    const size_t limit = std::min(line.size(), start + kMaxAddress + 1);
    size_t end = start;
    while (end < limit && IsAddressChar(static_cast<unsigned char>(line[end]))) ++end;
    const bool runEnds = end < limit || end == line.size();
    auto after = [&](size_t k) { return k < line.size() ? static_cast<unsigned char>(line[k]) : 0; };
    if (runEnds && !IsWordChar(after(end)) && IsAddressText(line.substr(start, end - start))) return end;
    bool colon = false;
    size_t best = 0;
    for (size_t k = start + 1; k < end; ++k) {
        const unsigned char c = after(k);
        if (c == ':' && !colon && line.substr(start, k - start).find('.') != std::string_view::npos &&
            IsAddressText(line.substr(start, k - start)))
            return k;
        if (c == ':') colon = true;
        if (c == '.' && !IsDigit(after(k + 1)) && IsAddressText(line.substr(start, k - start))) best = k;
    }
    return best;
}

}  // namespace

bool IsAddressText(std::string_view text) {
    if (text.empty() || text.size() > kMaxAddress) return false;
    wchar_t wide[kMaxAddress + 1] = {};
    bool colon = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!IsAddressChar(c)) return false;
        colon = colon || c == ':';
        wide[i] = static_cast<wchar_t>(c);
    }
    if (colon) {
        // The system's parser is asked only about texts of an address's
        // shape: eight groups, or fewer around one "::"; times and MAC
        // addresses are refused here.
        int colons = 0;
        bool dots = false;
        for (char c : text) {
            colons += c == ':';
            dots = dots || c == '.';
        }
        const bool shortened = text.find("::") != std::string_view::npos;
        if (!shortened && colons != (dots ? 6 : 7)) return false;
        EnsureWinsock();
        IN6_ADDR address;
        return InetPtonW(AF_INET6, wide, &address) == 1;
    }
    // Four decimal parts only: the parser of some systems takes shorter forms.
    int dots = 0;
    for (char c : text) dots += c == '.';
    if (dots != 3) return false;
    EnsureWinsock();
    IN_ADDR address;
    return InetPtonW(AF_INET, wide, &address) == 1;
}

void ScanAddresses(std::string_view line, UINT codePage, std::vector<AddressSpan>& out) {
    out.clear();
    Before before = Before::Other;
    size_t i = 0;
    while (i < line.size()) {
        const auto c = static_cast<unsigned char>(line[i]);
        if (c >= 0x80 && i + 1 < line.size() && IsDBCSLeadByteEx(codePage, c)) {
            i += 2;
            before = Before::Other;
            continue;
        }
        // An address starts after anything but a word, a ":" or a "." after
        // a digit (which would make it the tail of a longer number).
        if ((IsHex(c) || c == ':') && (before == Before::Other || before == Before::Dot)) {
            if (const size_t end = AddressEnd(line, i)) {
                out.push_back({i, end - i});
                i = end;
                before = Before::Word;
                continue;
            }
        }
        if (IsWordChar(c)) before = Before::Word;
        else if (c == ':') before = Before::Colon;
        else if (c == '.') before = before == Before::Word && i > 0 && IsDigit(static_cast<unsigned char>(line[i - 1]))
                                        ? Before::DigitDot
                                        : Before::Dot;
        else before = Before::Other;
        ++i;
    }
}

std::vector<AddressSpan> ScanAddresses(std::string_view line, UINT codePage) {
    std::vector<AddressSpan> out;
    ScanAddresses(line, codePage, out);
    return out;
}

}  // namespace BULKCONV
