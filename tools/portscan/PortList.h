#pragma once
// The port list of the port scan as the user types it: port numbers and
// ranges separated by ",", for example "20-22, 80". Spaces are ignored
// anywhere, even between digits.

#include <cstddef>
#include <string>
#include <vector>

// Results of ParsePortRange and PortsToText.
enum PORTLIST_CODE {
    PORTLIST_OK = 0,
    PORTLIST_MALFORMED = 1,     // a bad character, an empty item or text, a descending range
    PORTLIST_OUT_OF_RANGE = 2,  // a value above 65535 (PortsToText: also below 0)
};

// A scan probes at most this many distinct ports.
constexpr size_t kMaxScanPorts = 10;
constexpr int kMaxPortNumber = 65535;

// Appends the ports of the text to `ports` in text order (ranges expanded,
// duplicates kept). A text that expands to more than 16 × 65536 ports is
// refused as malformed. On an error code the ports of the items before the
// faulty one stay appended.
int ParsePortRange(const std::wstring& text, std::vector<int>& ports);

// Sorts `ports` and removes duplicates in place, then renders at most the
// first kMaxScanPorts of them with runs joined by "-": 1,2,3,5 gives
// "1-3,5". PORTLIST_OUT_OF_RANGE (and an empty text) when a value lies
// outside 0..65535.
int PortsToText(std::vector<int>& ports, std::wstring& text);

// The check of a typed port list: lenient accepts the empty text; otherwise
// the text must parse and name at most kMaxScanPorts distinct ports. False
// with the message for the user in `error`.
bool CheckTypedPorts(const std::wstring& text, bool lenient, std::wstring& error);
