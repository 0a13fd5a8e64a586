#include "MacInfo.h"

#include <cstring>

#include "net/AdapterList.h"
#include "net/AdapterSource.h"
#include "net/IPAddrConverter.h"
#include "net/SharedRead.h"

namespace IP {

namespace {

// A sweep asks for the neighbour tables once an answering address; reads
// begin at most every 20 ms and the callers of that time share one
// (README, "Performance notes").
constexpr DWORD kNeighbourReadSpacingMs = 20;

// Many sweep threads ask for the same tables at once: each table is read
// once for all who are waiting (see SharedRead).
std::shared_ptr<const std::vector<AdapterRecord>> SharedAdapters(USHORT family) {
    static SharedRead<std::vector<AdapterRecord>> v4(TableKind::Adapters), v6(TableKind::Adapters),
        both(TableKind::Adapters);
    auto& shared = family == AF_INET ? v4 : family == AF_INET6 ? v6 : both;
    auto result = shared.Get([family](std::vector<AdapterRecord>& out) {
        return CurrentAdapterSource()->ReadAdapters(family, out);
    });
    if (result.rc == ERROR_NOT_ENOUGH_MEMORY) throw AdapterAddrReader::ERR_MEMORY;
    if (result.rc != NO_ERROR) throw AdapterAddrReader::ERR_PLATFORM;
    return result.value;
}

}  // namespace

bool IsUsableIPv6(const BYTE (&b)[16]) {
    static const BYTE zero[16] = {};
    if (std::memcmp(b, zero, 16) == 0) return false;
    return !(b[0] == 0xFE && b[1] == 0x80 && std::memcmp(b + 2, zero, 14) == 0);
}

void IpNetTable::Read(std::vector<MIB_IPNETROW>& out) {
    if (_rows.empty()) {
        static SharedRead<std::vector<MIB_IPNETROW>> shared(TableKind::Neighbours, kNeighbourReadSpacingMs);
        auto result = shared.Get([](std::vector<MIB_IPNETROW>& out) {
            std::vector<MIB_IPNETROW> rows;
            DWORD rc = CurrentAdapterSource()->ReadIpNetTable(rows);
            if (rc != NO_ERROR) return rc;
            for (const auto& row : rows) {
                if (row.dwType != MIB_IPNET_TYPE_DYNAMIC && row.dwType != MIB_IPNET_TYPE_STATIC) continue;
                if (row.dwPhysAddrLen == 0) continue;
                if (IsLoopbackText(IPv4ToText(row.dwAddr), AF_INET)) continue;
                out.push_back(row);
            }
            return rc;
        });
        if (result.rc == ERROR_NOT_ENOUGH_MEMORY) throw ERR_MEMORY;
        if (result.rc != NO_ERROR) throw ERR_PLATFORM;
        _rows = *result.value;
    }
    out = _rows;
}

void IpNetTable2::Read(std::vector<MIB_IPNET_ROW2>& out) {
    if (_rows.empty()) {
        static SharedRead<std::vector<MIB_IPNET_ROW2>> shared(TableKind::Neighbours, kNeighbourReadSpacingMs);
        auto result = shared.Get([](std::vector<MIB_IPNET_ROW2>& out) {
            std::vector<MIB_IPNET_ROW2> rows;
            DWORD rc = CurrentAdapterSource()->ReadIpNetTable2(rows);
            if (rc != NO_ERROR) return rc;
            for (const auto& row : rows) {
                if (row.Address.si_family != AF_INET6) continue;
                if (row.State == NlnsUnreachable || row.State == NlnsIncomplete) continue;
                BYTE bytes[16];
                std::memcpy(bytes, &row.Address.Ipv6.sin6_addr, 16);
                if (!IsUsableIPv6(bytes)) continue;
                std::wstring text;
                SockaddrToText(text, row.Address);
                if (text == L"::1" || row.PhysicalAddressLength != 6) continue;
                out.push_back(row);
            }
            return rc;
        });
        if (result.rc != NO_ERROR) throw ERR_PLATFORM;
        _rows = *result.value;
    }
    out = _rows;
}

namespace {

bool SameAddress(const SOCKADDR_INET& a, const SOCKADDR_INET& b, USHORT family) {
    if (a.si_family != family) return false;
    return family == AF_INET ? a.Ipv4.sin_addr.S_un.S_addr == b.Ipv4.sin_addr.S_un.S_addr
                             : std::memcmp(&a.Ipv6.sin6_addr, &b.Ipv6.sin6_addr, 16) == 0;
}

bool IsLoopback(const SOCKADDR_INET& a, USHORT family) {
    if (family == AF_INET) return a.Ipv4.sin_addr.S_un.S_un_b.s_b1 == 127;
    static const BYTE loopback[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    return std::memcmp(&a.Ipv6.sin6_addr, loopback, 16) == 0;
}

// Runs a step and turns the readers' errors into MacInfo's.
template <typename Fn>
void Translated(Fn fn) {
    try {
        fn();
    } catch (MacInfo::ERR) {
        throw;
    } catch (AdapterAddrReader::ERR) {
        throw MacInfo::ERR_ADAPTER;
    } catch (IpNetTable::ERR) {
        throw MacInfo::ERR_ARP;
    } catch (IpNetTable2::ERR) {
        throw MacInfo::ERR_NEIGHBOUR;
    } catch (...) {
        throw MacInfo::ERR_OTHER;
    }
}

}  // namespace

void MacInfo::GetMac(std::wstring& out, const std::wstring& address, USHORT family) {
    out.clear();
    Translated([&] {
        SOCKADDR_INET sa;
        if (!TextToSockaddr(family, sa, address)) throw ERR_OTHER;
        const auto adapters = SharedAdapters(family);
        size_t walked = 0;
        for (const auto& a : *adapters) {
            if (++walked > 1000) break;
            for (const auto& u : a.unicast)
                if (SameAddress(u.addr, sa, family)) {
                    out = MacToText(a.physicalAddress.data(), a.physicalAddress.size());
                    isLocal = true;
                    return;
                }
        }
        isLocal = false;
        // The neighbour tables as read here leave out loopback addresses:
        // for one of those a read cannot find anything.
        if (IsLoopback(sa, family)) return;
        if (family == AF_INET6) {
            std::vector<MIB_IPNET_ROW2> rows;
            _neighbours.Read(rows);
            for (const auto& row : rows)
                if (std::memcmp(&row.Address.Ipv6.sin6_addr, &sa.Ipv6.sin6_addr, 16) == 0) {
                    out = MacToText(row.PhysicalAddress, row.PhysicalAddressLength);
                    return;
                }
        } else {
            std::vector<MIB_IPNETROW> rows;
            _arp.Read(rows);
            for (const auto& row : rows)
                if (row.dwAddr == sa.Ipv4.sin_addr.S_un.S_addr) {
                    out = MacToText(row.bPhysAddr, row.dwPhysAddrLen);
                    return;
                }
        }
    });
}

void MacInfo::FindAddrByMac(STRING::WStrVecEx& out, USHORT family, const wchar_t* format, const std::wstring& mac) {
    if (mac.empty()) {
        // No adapter or neighbour has an empty MAC (a host behind a router,
        // or this machine's loopback): there is nothing to read the tables for.
        isLocal = false;
        out.SortUnique();
        return;
    }
    Translated([&] {
        const auto adapters = SharedAdapters(family);
        bool matched = false;
        size_t walked = 0;
        for (const auto& a : *adapters) {
            if (++walked > 1000) break;
            if (a.physicalAddress.size() != 6 || FormatMac(format, a.physicalAddress.data()) != mac) continue;
            matched = true;
            for (const auto& u : a.unicast) {
                std::wstring text;
                if (u.addr.si_family == family && SockaddrToText(text, u.addr)) out.push_back(text);
            }
        }
        isLocal = matched;
        if (!matched) {
            if (family == AF_INET6) {
                std::vector<MIB_IPNET_ROW2> rows;
                _neighbours.Read(rows);
                for (const auto& row : rows) {
                    std::wstring text;
                    if (FormatMac(format, row.PhysicalAddress) == mac && SockaddrToText(text, row.Address))
                        out.push_back(text);
                }
            } else {
                std::vector<MIB_IPNETROW> rows;
                _arp.Read(rows);
                for (const auto& row : rows)
                    if (row.dwPhysAddrLen == 6 && FormatMac(format, row.bPhysAddr) == mac)
                        out.push_back(IPv4ToText(row.dwAddr));
            }
        }
        out.SortUnique();
    });
}

void MacInfo::MapAddrsByMac(AddrMap& record) {
    if (record.macText.empty()) return;
    try {
        FindAddrByMac(record.addrs[AF_INET], AF_INET, record.macFormat.c_str(), record.macText);
        FindAddrByMac(record.addrs[AF_INET6], AF_INET6, record.macFormat.c_str(), record.macText);
    } catch (...) {
    }
}

bool ResolveNeighbourMac(USHORT family) {
    // Not every system exports it: a static import would keep the program
    // from starting there.
    using ResolveFn = NETIO_STATUS(WINAPI*)(PMIB_IPNET_ROW2, const SOCKADDR_INET*);
    static const auto resolve = reinterpret_cast<ResolveFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"iphlpapi.dll"), "ResolveIpNetEntry2")));
    WSADATA wsa;
    if (WSAStartup(MAKEWORD(2, 0), &wsa) != 0) return false;
    bool ok = false;
    AdapterList list(family, 15);
    list.Read();
    if (!list.records.empty()) {
        MIB_IPNET_ROW2 row{};
        row.InterfaceLuid = list.records.front().luid;
        IPAddrConverter addr(list.records.front().addressText, PAD_NONE);
        if (addr.IsValid()) {
            row.Address = addr.GetSockaddr();
            ok = resolve && resolve(&row, nullptr) == NO_ERROR;
        }
    }
    WSACleanup();
    return ok;
}

}  // namespace IP
