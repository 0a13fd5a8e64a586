#pragma once
// Finds the IP addresses written in a line of narrow text (the bytes of a
// file in an ANSI code page). An address counts only when it is whole: an
// IPv4 dotted quad or an IPv6 text that the system's parser takes, not part
// of a word, of a number or of a longer run of hexadecimal digits, ":" and
// ".". It may stand inside a host name ("host-10.0.0.5.example"), be
// followed by a zone ("fe80::1%3") or a port ("10.0.0.1:80"), which stay.

#include <windows.h>

#include <string_view>
#include <vector>

namespace BULKCONV {

struct AddressSpan {
    size_t offset = 0;
    size_t length = 0;
};

// The addresses of the line in order. The line is walked by character of
// the code page, so that a trail byte of a double-byte character (which
// can look like "a"-"f") is never taken for a digit or a letter.
void ScanAddresses(std::string_view line, UINT codePage, std::vector<AddressSpan>& out);
std::vector<AddressSpan> ScanAddresses(std::string_view line, UINT codePage);

// True for a whole IPv4 dotted quad or IPv6 address text (no zone).
bool IsAddressText(std::string_view text);

}  // namespace BULKCONV
