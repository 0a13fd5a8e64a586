#include "AdapterSource.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/CriticalSection.h"
#include "foundation/ScopeExit.h"

namespace IP {

namespace {

CriticalSection& SourceLock() {
    static CriticalSection cs;
    return cs;
}

std::shared_ptr<AdapterSource>& SourceSlot() {
    static std::shared_ptr<AdapterSource> source;
    return source;
}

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

std::shared_ptr<AdapterSource> CurrentAdapterSource() {
    CSLock lock(SourceLock());
    auto& slot = SourceSlot();
    if (!slot) slot = std::make_shared<PlatformAdapterSource>();
    return slot;
}

std::shared_ptr<AdapterSource> SetAdapterSource(std::shared_ptr<AdapterSource> source) {
    CSLock lock(SourceLock());
    auto previous = SourceSlot();
    SourceSlot() = source ? std::move(source) : std::make_shared<PlatformAdapterSource>();
    return previous;
}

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
    while (rc == ERROR_INSUFFICIENT_BUFFER) {
        std::free(table);
        table = static_cast<MIB_IPNETTABLE*>(std::malloc(size));
        if (!table) return ERROR_NOT_ENOUGH_MEMORY;
        rc = GetIpNetTable(table, &size, FALSE);
    }
    if (rc == ERROR_NO_DATA) return NO_ERROR;
    if (rc != NO_ERROR) return rc;
    if (table) out.assign(table->table, table->table + table->dwNumEntries);
    return NO_ERROR;
}

DWORD PlatformAdapterSource::ReadIpNetTable2(std::vector<MIB_IPNET_ROW2>& out) {
    out.clear();
    MIB_IPNET_TABLE2* table = nullptr;
    DWORD rc = GetIpNetTable2(AF_UNSPEC, &table);
    if (rc != NO_ERROR) return rc;
    SYSTEM::ScopeExit release([&] { FreeMibTable(table); });
    out.assign(table->Table, table->Table + table->NumEntries);
    return NO_ERROR;
}

}  // namespace IP
