#include "AdapterSource.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/Synchronization.h"
#include "foundation/ScopeExit.h"

namespace IP {

namespace {

SOCKADDR_INET ToSockaddrInet(const SOCKET_ADDRESS& sa) {
    SOCKADDR_INET out{};
    if (!sa.lpSockaddr) return out;
    if (sa.lpSockaddr->sa_family == AF_INET && sa.iSockaddrLength >= static_cast<INT>(sizeof(SOCKADDR_IN)))
        std::memcpy(&out.Ipv4, sa.lpSockaddr, sizeof(SOCKADDR_IN));
    else if (sa.lpSockaddr->sa_family == AF_INET6 && sa.iSockaddrLength >= static_cast<INT>(sizeof(SOCKADDR_IN6)))
        std::memcpy(&out.Ipv6, sa.lpSockaddr, sizeof(SOCKADDR_IN6));
    return out;
}

}  // namespace

DWORD PlatformAdapterSource::ReadAdapters(USHORT family, std::vector<AdapterRecord>& out) {
    out.clear();
    ULONG size = 15000;
    IP_ADAPTER_ADDRESSES* list = nullptr;
    SYSTEM::ScopeExit release([&] { std::free(list); });
    for (;;) {
        list = static_cast<IP_ADAPTER_ADDRESSES*>(std::malloc(size));
        if (!list) return ERROR_NOT_ENOUGH_MEMORY;
        ULONG rc = GetAdaptersAddresses(family, GAA_FLAG_INCLUDE_PREFIX, nullptr, list, &size);
        if (rc == NO_ERROR) break;
        std::free(list);
        list = nullptr;
        if (rc != ERROR_BUFFER_OVERFLOW) return rc;
    }
    try {
        for (auto* a = list; a; a = a->Next) {
            AdapterRecord r;
            if (a->AdapterName) r.adapterName = a->AdapterName;
            if (a->FriendlyName) r.friendlyName = a->FriendlyName;
            ULONG len = a->PhysicalAddressLength;
            if (len > MAX_ADAPTER_ADDRESS_LENGTH) len = MAX_ADAPTER_ADDRESS_LENGTH;
            r.physicalAddress.assign(a->PhysicalAddress, a->PhysicalAddress + len);
            r.ifType = a->IfType;
            r.operStatus = static_cast<DWORD>(a->OperStatus);
            r.ifIndex = a->IfIndex;
            r.ipv6IfIndex = a->Ipv6IfIndex;
            r.luid = a->Luid.Value;
            for (auto* u = a->FirstUnicastAddress; u; u = u->Next)
                r.unicast.push_back({ToSockaddrInet(u->Address), u->OnLinkPrefixLength});
            for (auto* m = a->FirstMulticastAddress; m; m = m->Next)
                r.multicast.push_back(ToSockaddrInet(m->Address));
            out.push_back(std::move(r));
        }
    } catch (const std::bad_alloc&) {
        out.clear();
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    return NO_ERROR;
}

DWORD PlatformAdapterSource::ReadIpNetTable(std::vector<MIB_IPNETROW>& out) {
    out.clear();
    ULONG size = 0;
    MIB_IPNETTABLE* table = nullptr;
    SYSTEM::ScopeExit release([&] { std::free(table); });
    DWORD rc = GetIpNetTable(nullptr, &size, FALSE);
    // The table may grow between the calls: ask again a few times at most.
    for (int attempt = 0; rc == ERROR_INSUFFICIENT_BUFFER && attempt < 8; ++attempt) {
        std::free(table);
        table = static_cast<MIB_IPNETTABLE*>(std::malloc(size < sizeof(MIB_IPNETTABLE) ? sizeof(MIB_IPNETTABLE) : size));
        if (!table) return ERROR_NOT_ENOUGH_MEMORY;
        if (size < sizeof(MIB_IPNETTABLE)) size = sizeof(MIB_IPNETTABLE);
        rc = GetIpNetTable(table, &size, FALSE);
    }
    if (rc == ERROR_NO_DATA) return NO_ERROR;
    if (rc != NO_ERROR) return rc;
    if (table) out.assign(table->table, table->table + table->dwNumEntries);
    return NO_ERROR;
}

namespace {

DWORD ReadNeighbours(ADDRESS_FAMILY family, std::vector<MIB_IPNET_ROW2>& out) {
    MIB_IPNET_TABLE2* table = nullptr;
    DWORD rc = GetIpNetTable2(family, &table);
    // A failing call may still have handed out a table.
    SYSTEM::ScopeExit release([&] {
        if (table) FreeMibTable(table);
    });
    if (rc == NO_ERROR && table) out.insert(out.end(), table->Table, table->Table + table->NumEntries);
    return rc;
}

}  // namespace

DWORD PlatformAdapterSource::ReadIpNetTable2(std::vector<MIB_IPNET_ROW2>& out) {
    out.clear();
    DWORD rc = ReadNeighbours(AF_UNSPEC, out);
    if (rc == NO_ERROR) return NO_ERROR;
    // Some stacks answer only one family at a time (Wine has no IPv6
    // neighbour table): take what each family gives.
    out.clear();
    DWORD v4 = ReadNeighbours(AF_INET, out);
    DWORD v6 = ReadNeighbours(AF_INET6, out);
    if (v4 == NO_ERROR || v6 == NO_ERROR) return NO_ERROR;
    out.clear();
    return rc;
}

}  // namespace IP
