#pragma once
// An adapter source that serves recorded tables, and the helpers that build
// its records.

#include <memory>
#include <string>
#include <vector>

#include "net/AdapterSource.h"
#include "net/IPAddrConverter.h"

namespace TESTS {

class FakeAdapterSource : public IP::AdapterSource {
public:
    DWORD ReadAdapters(USHORT family, std::vector<IP::AdapterRecord>& out) override {
        ++adapterReads;
        out.clear();
        if (adapterError) return adapterError;
        for (auto a : adapters) {
            if (family != AF_UNSPEC) {
                std::vector<IP::AdapterUnicast> kept;
                for (const auto& u : a.unicast)
                    if (u.addr.si_family == family) kept.push_back(u);
                a.unicast = kept;
            }
            out.push_back(a);
        }
        return NO_ERROR;
    }
    DWORD ReadIpNetTable(std::vector<MIB_IPNETROW>& out) override {
        out = arpRows;
        return NO_ERROR;
    }
    DWORD ReadIpNetTable2(std::vector<MIB_IPNET_ROW2>& out) override {
        out.clear();
        if (neighbourError) return neighbourError;
        out = neighbourRows;
        return NO_ERROR;
    }

    std::vector<IP::AdapterRecord> adapters;
    std::vector<MIB_IPNETROW> arpRows;
    std::vector<MIB_IPNET_ROW2> neighbourRows;
    DWORD adapterError = NO_ERROR;
    DWORD neighbourError = NO_ERROR;
    int adapterReads = 0;
};

inline SOCKADDR_INET Sockaddr(const wchar_t* text) { return IP::IPAddr(text, IP::PAD_NONE).addr; }

inline IP::AdapterRecord Adapter(std::vector<const wchar_t*> addresses, DWORD operStatus = IfOperStatusUp,
                                 DWORD ifType = IF_TYPE_ETHERNET_CSMACD, size_t macLength = 6) {
    IP::AdapterRecord r;
    r.adapterName = "{00000000-0000-0000-0000-000000000001}";
    r.friendlyName = L"イーサネット";
    r.physicalAddress.assign(macLength, 0x11);
    r.operStatus = operStatus;
    r.ifType = ifType;
    for (const wchar_t* a : addresses) r.unicast.push_back({Sockaddr(a), 64});
    return r;
}

inline MIB_IPNET_ROW2 Neighbour(const wchar_t* address, NL_NEIGHBOR_STATE state = NlnsReachable,
                                ULONG macLength = 6) {
    MIB_IPNET_ROW2 row{};
    row.Address = Sockaddr(address);
    row.State = state;
    row.PhysicalAddressLength = macLength;
    return row;
}

using ScopedAdapterSource = SYSTEM::ScopedSlot<IP::AdapterSourceSlot>;

}  // namespace TESTS
