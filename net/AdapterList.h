#pragma once
// The machine's usable adapters of one family, read through the current
// adapter source.

#include <vector>

#include "net/AdapterInfo.h"

namespace IP {

class AdapterList {
public:
    // family AF_INET, AF_INET6 or AF_UNSPEC (both); at most maxRecords kept.
    AdapterList(USHORT family, int maxRecords) : family(family), maxRecords(maxRecords) {}

    // Appends the adapters that are up, not software loopback, with a 6-byte
    // hardware address, a friendly name, a unicast and a multicast address
    // (IPv6: and an IPv6 interface index), in the platform's order; stops at
    // maxRecords or after 1,000 adapters. True also when none qualifies;
    // false when reading failed (the records gathered so far stay).
    bool Read();

    USHORT family;
    int maxRecords;
    std::vector<AdapterInfo> records;
};

}  // namespace IP
