#pragma once
// The IPv6 addresses the program knows when it starts: its neighbours' and
// its own adapters'. An IPv6 range is far too large to walk, so IPv6
// searches visit only the members of this table that fall inside a range.
//
// The table is built once during start-up and only read afterwards, from any
// thread and without a lock.

#include "AddrRange.h"

namespace IP {

class AdapterSource;

class KnownIPv6Addrs {
public:
    // Fills the table from the current adapter source; never throws (a failed
    // read keeps what was gathered before it).
    static void Build();
    static void Build(AdapterSource& source);

    // With endsOnly, just low and high; otherwise every member of the table
    // with low <= member <= high.
    static IPv6AddrSet InRange(bool endsOnly, const IN6_ADDR& low, const IN6_ADDR& high);

    static const IPv6AddrSet& Table();

private:
    static IPv6AddrSet& _table();
};

}  // namespace IP
