#include "KnownIPv6Addrs.h"

#include <cstring>

#include "AdapterSource.h"

namespace IP {

namespace {

bool IsMulticast(const IN6_ADDR& a) { return a.u.Byte[0] == 0xFF; }

bool IsAllZeroFrom(const IN6_ADDR& a, int first) {
    for (int i = first; i < 16; ++i)
        if (a.u.Byte[i]) return false;
    return true;
}

// The table is filled while the program's statics are set up, before the
// main window exists.
const bool g_builtAtStartup = (KnownIPv6Addrs::Build(), true);

}  // namespace

IPv6AddrSet& KnownIPv6Addrs::_table() {
    static IPv6AddrSet table;
    return table;
}

const IPv6AddrSet& KnownIPv6Addrs::Table() { return _table(); }

namespace {

// A neighbour row worth searching: IPv6, resolved, a 6-byte hardware
// address, not ::, fe80:: exactly, ::1 or a multicast address.
bool UsableNeighbour(const MIB_IPNET_ROW2& row) {
    if (row.Address.si_family != AF_INET6) return false;
    if (row.State == NlnsUnreachable || row.State == NlnsIncomplete) return false;
    if (row.PhysicalAddressLength != 6) return false;
    const IN6_ADDR& a = row.Address.Ipv6.sin6_addr;
    if (IsAllZeroFrom(a, 0)) return false;
    if (a.u.Byte[0] == 0xFE && a.u.Byte[1] == 0x80 && IsAllZeroFrom(a, 2)) return false;
    {
        IN6_ADDR loopback{};
        loopback.u.Byte[15] = 1;
        if (In6Equal(a, loopback)) return false;
    }
    return !IsMulticast(a);
}

}  // namespace

void KnownIPv6Addrs::Build() {
    try {
        auto source = CurrentAdapterSource();
        Build(*source);
    } catch (...) {
    }
}

void KnownIPv6Addrs::Build(AdapterSource& source) {
    IPv6AddrSet& table = _table();
    table.clear();
    try {
        std::vector<MIB_IPNET_ROW2> rows;
        if (source.ReadIpNetTable2(rows) == NO_ERROR) {
            for (const auto& row : rows)
                if (UsableNeighbour(row)) table.insert(row.Address.Ipv6.sin6_addr);
        }
        std::vector<AdapterRecord> adapters;
        if (source.ReadAdapters(AF_INET6, adapters) == NO_ERROR) {
            int counted = 0;
            for (const auto& adapter : adapters) {
                if (adapter.operStatus != IfOperStatusUp || adapter.ifType == IF_TYPE_SOFTWARE_LOOPBACK ||
                    adapter.physicalAddress.size() != 6)
                    continue;
                for (const auto& u : adapter.unicast)
                    if (u.addr.si_family == AF_INET6) table.insert(u.addr.Ipv6.sin6_addr);
                if (++counted > 1000) break;
            }
        }
    } catch (...) {
    }
}

IPv6AddrSet KnownIPv6Addrs::InRange(bool endsOnly, const IN6_ADDR& low, const IN6_ADDR& high) {
    IPv6AddrSet out;
    if (endsOnly) {
        out.insert(low);
        out.insert(high);
        return out;
    }
    In6Less less;
    if (less(high, low)) return out;
    const IPv6AddrSet& table = _table();
    out.insert(table.lower_bound(low), table.upper_bound(high));
    return out;
}

}  // namespace IP
