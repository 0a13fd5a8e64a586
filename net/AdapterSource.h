#pragma once
// Where the program learns about the machine's own adapters and its
// neighbour tables (ARP and IPv6 neighbours).
//
// Everything that reads those tables goes through the current source, so that
// tests can hand in recorded tables instead of the machine's. The platform
// source copies the IP Helper results into plain records.

#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <netioapi.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/ServiceSlot.h"

namespace IP {

// One unicast address of an adapter with its on-link prefix length.
struct AdapterUnicast {
    SOCKADDR_INET addr{};
    UINT8 prefixLength = 0;
};

// One local adapter as GetAdaptersAddresses describes it.
struct AdapterRecord {
    std::string adapterName;           // "{GUID}"
    std::wstring friendlyName;         // empty when the adapter has none
    std::vector<BYTE> physicalAddress; // as many bytes as the adapter reports
    DWORD ifType = 0;                  // IF_TYPE_* (24 software loopback)
    DWORD operStatus = 0;              // IF_OPER_STATUS (1 up)
    DWORD ifIndex = 0;
    DWORD ipv6IfIndex = 0;
    ULONG64 luid = 0;
    std::vector<AdapterUnicast> unicast;
    std::vector<SOCKADDR_INET> multicast;
};

class AdapterSource {
public:
    virtual ~AdapterSource() = default;

    // Each read replaces `out` and answers NO_ERROR, ERROR_NOT_ENOUGH_MEMORY
    // or the platform's error code; on an error `out` is empty.
    // family: AF_INET, AF_INET6 or AF_UNSPEC for both; prefixes included.
    virtual DWORD ReadAdapters(USHORT family, std::vector<AdapterRecord>& out) = 0;
    // The IPv4 ARP table, unsorted.
    virtual DWORD ReadIpNetTable(std::vector<MIB_IPNETROW>& out) = 0;
    // The neighbour rows of both families; where the platform answers only
    // one family, the rows of that one.
    virtual DWORD ReadIpNetTable2(std::vector<MIB_IPNET_ROW2>& out) = 0;
};

// The source backed by the IP Helper calls of this machine.
class PlatformAdapterSource : public AdapterSource {
public:
    DWORD ReadAdapters(USHORT family, std::vector<AdapterRecord>& out) override;
    DWORD ReadIpNetTable(std::vector<MIB_IPNETROW>& out) override;
    DWORD ReadIpNetTable2(std::vector<MIB_IPNET_ROW2>& out) override;
};

// The adapter and neighbour tables every caller uses: the platform's unless a test put others in.
using AdapterSourceSlot = SYSTEM::ServiceSlot<AdapterSource, PlatformAdapterSource>;
inline std::shared_ptr<AdapterSource> CurrentAdapterSource() { return AdapterSourceSlot::Current(); }

}  // namespace IP
