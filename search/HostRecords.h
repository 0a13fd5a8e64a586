#pragma once
// What the search learns about one host on its way to a result row: the host
// record of the workgroup search and host information worker, and the host
// address map (addresses grouped by MAC address text) of the ping sweep.

#include <winsock2.h>

#include <string>
#include <unordered_map>

#include "foundation/Synchronization.h"
#include "foundation/VectorEx.h"

namespace WORKER {

struct NtwkHostInfo {
    std::wstring host, ipv4, ipv6, mac, domain;
    // The device announced itself as a computer.
    bool is_computer = false;
    // Vendor of the MAC address, and "○" for a virtual-machine vendor.
    std::wstring vendor, virtual_mark;
};

}  // namespace WORKER

// The addresses seen with one MAC address. `lock` guards the two lists while
// workers append to them.
struct HostAddrEntry {
    std::wstring mac, vendor;
    STRING::WStrVecEx ipv4_list, ipv6_list;
    std::wstring virtual_mark;
    CriticalSection lock;  // never copied: a copy gets its own lock

    HostAddrEntry() = default;
    HostAddrEntry(const HostAddrEntry& other);  // copies texts and lists
    HostAddrEntry& operator=(const HostAddrEntry& other);
};

// Keyed by the MAC address text "XX-XX-XX-XX-XX-XX"; one entry per MAC.
using HostAddrMap = std::unordered_map<std::wstring, HostAddrEntry>;

// The entry of the MAC; when the map has none, a new one with only its MAC
// text set. Lookup and insertion hold a lock of the map's (shared with a few
// other maps), so workers may call this on one map at the same time; the
// entry stays valid while the map holds it (a map never erases entries while
// workers run).
HostAddrEntry& FindOrAddHostAddrEntry(HostAddrMap& map, const std::wstring& mac, bool* created = nullptr);
