#pragma once
// The neighbour tables (IPv4 ARP, IPv6 neighbours) and the MAC questions
// asked of them and of the local adapters.

#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <netioapi.h>

#include <map>
#include <string>
#include <vector>

#include "foundation/VectorEx.h"

namespace IP {

// The ARP rows that name a neighbour: dynamic or static, not 127.0.0.0/8,
// with a hardware address. Read once, then served from the cache.
class IpNetTable {
public:
    enum ERR { ERR_MEMORY = 1, ERR_PLATFORM = 2 };
    void Read(std::vector<MIB_IPNETROW>& out);

private:
    std::vector<MIB_IPNETROW> _rows;
};

// The IPv6 neighbour rows that are reachable or were: not unreachable or
// incomplete, a usable address that is not ::1, a 6-byte hardware address.
class IpNetTable2 {
public:
    enum ERR { ERR_PLATFORM = 2 };
    void Read(std::vector<MIB_IPNET_ROW2>& out);

private:
    std::vector<MIB_IPNET_ROW2> _rows;
};

// False for :: and for exactly fe80::.
bool IsUsableIPv6(const BYTE (&bytes)[16]);

class MacInfo {
public:
    enum ERR { ERR_ADAPTER = 1, ERR_ARP = 2, ERR_NEIGHBOUR = 3, ERR_OTHER = 5 };

    // A MAC text, a printf format for its six bytes and the addresses found
    // per family.
    struct AddrMap {
        std::wstring macText;
        std::wstring macFormat = L"%02X-%02X-%02X-%02X-%02X-%02X";
        std::map<unsigned short, STRING::WStrVecEx> addrs;
    };

    // The MAC text of the address ("" when unknown); throws ERR.
    void GetMac(std::wstring& out, const std::wstring& address, USHORT family);
    // The addresses of the family whose MAC (formatted with `format`, upper
    // case) equals `mac`, sorted, without duplicates; throws ERR.
    void FindAddrByMac(STRING::WStrVecEx& out, USHORT family, const wchar_t* format, const std::wstring& mac);
    // Fills the map for both families; never throws.
    void MapAddrsByMac(AddrMap& record);

    bool isLocal = false;

private:
    IpNetTable _arp;
    IpNetTable2 _neighbours;
};

// Asks the platform to resolve the neighbour entry of the first local
// adapter's address; false when the call is missing or fails.
bool ResolveNeighbourMac(USHORT family);

}  // namespace IP
