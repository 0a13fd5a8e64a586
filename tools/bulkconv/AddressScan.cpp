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

// A dotted quad that every parser takes: four decimal parts of 0 to 255
// without a leading zero. Other texts go to the system's parser.
bool IsPlainDottedQuad(std::string_view text) {
    size_t i = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (i >= text.size() || text[i] != '.') return false;
            ++i;
        }
        const size_t first = i;
        unsigned value = 0;
        while (i < text.size() && i - first < 3 && IsDigit(static_cast<unsigned char>(text[i])))
            value = value * 10 + unsigned(text[i++] - '0');
        const size_t digits = i - first;
        if (digits == 0 || value > 255 || (digits > 1 && text[first] == '0')) return false;
    }
    return i == text.size();
}

// An IPv6 text of hexadecimal groups only that every parser takes: eight
// groups of one to four digits, or fewer around one "::". Other texts go
// to the system's parser.
bool IsPlainIpv6(std::string_view text) {
    int groups = 0;
    bool shortened = false;
    size_t i = 0;
    if (text.size() >= 2 && text[0] == ':' && text[1] == ':') {
        shortened = true;
        i = 2;
    }
    while (i < text.size()) {
        const size_t first = i;
        while (i < text.size() && i - first < 4 && IsHex(static_cast<unsigned char>(text[i]))) ++i;
        if (i == first) return false;
        ++groups;
        if (i == text.size()) break;
        if (text[i] != ':') return false;
        ++i;
        if (i < text.size() && text[i] == ':') {
            if (shortened) return false;
            shortened = true;
            ++i;
        } else if (i == text.size()) {
            return false;  // a single ":" at the end
        }
    }
    return shortened ? groups <= 7 : groups == 8;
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
        if (!dots && IsPlainIpv6(text)) return true;
        EnsureWinsock();
        IN6_ADDR address;
        return InetPtonW(AF_INET6, wide, &address) == 1;
    }
    // Four decimal parts only: the parser of some systems takes shorter forms.
    int dots = 0;
    for (char c : text) dots += c == '.';
    if (dots != 3) return false;
    if (IsPlainDottedQuad(text)) return true;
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
