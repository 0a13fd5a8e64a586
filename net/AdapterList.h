#pragma once
// The machine's own adapters of one family, filtered to those that can
// reach a network: up, not loopback, a 6-byte hardware address, a friendly
// name, a unicast and a multicast address (and for IPv6 an interface index).

#include <winsock2.h>
#include <windows.h>

#include <string>
#include <vector>

#include "net/AdapterInfo.h"
#include "net/AdapterSource.h"

namespace IP {

// "%02X-%02X-%02X-%02X-%02X-%02X", upper case; "" unless exactly 6 bytes.
std::wstring MacToText(const BYTE* bytes, size_t length);
// The MAC formatted with a caller's printf format for six bytes, upper case.
std::wstring FormatMac(const wchar_t* format, const BYTE* bytes);

// Reads the adapter table of the family (2, 23, or 0 for both) through the
// current adapter source.
class AdapterAddrReader {
public:
    enum ERR { ERR_MEMORY = 1, ERR_PLATFORM = 3 };
    explicit AdapterAddrReader(USHORT family);
    std::vector<AdapterRecord> adapters;
};

class AdapterList {
public:
    AdapterList() = default;
    AdapterList(USHORT family, int maxRecords) : family(family), maxRecords(maxRecords) {}

    // Appends the records of the adapters that pass the filter, in the
    // platform's order, up to maxRecords (and after at most 1000 adapters
    // walked). False only when reading failed; records so far stay.
    bool Read();
    // The adapters of one family (AF_INET or AF_INET6) into `out`, for
    // callers that keep their own list; false on failure.
    static bool Read(USHORT family, std::vector<AdapterInfo>& out);

    USHORT family = AF_INET;
    int maxRecords = 15;
    std::vector<AdapterInfo> records;
};

}  // namespace IP
