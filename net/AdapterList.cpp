#include "AdapterList.h"

#include <objbase.h>

#include <cstdio>
#include <new>

#include "net/AddrRange.h"
#include "net/IPAddrConverter.h"

namespace IP {

std::wstring FormatMac(const wchar_t* format, const BYTE* b) {
    wchar_t text[64] = {};
    _snwprintf(text, 63, format, b[0], b[1], b[2], b[3], b[4], b[5]);
    CharUpperW(text);
    return text;
}

std::wstring MacToText(const BYTE* bytes, size_t length) {
    if (length != 6) return std::wstring();
    return FormatMac(L"%02X-%02X-%02X-%02X-%02X-%02X", bytes);
}

AdapterAddrReader::AdapterAddrReader(USHORT family) {
    DWORD rc = CurrentAdapterSource()->ReadAdapters(family, adapters);
    if (rc == ERROR_NOT_ENOUGH_MEMORY) throw ERR_MEMORY;
    if (rc != NO_ERROR) throw ERR_PLATFORM;
}

namespace {

// The address text as WSAAddressToStringW gives it, "%" suffix cut.
bool AddressText(const SOCKADDR_INET& sa, std::wstring& out) {
    SOCKADDR_INET copy = sa;
    const DWORD length = copy.si_family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
    wchar_t text[128] = {};
    DWORD size = 128;
    if (WSAAddressToStringW(reinterpret_cast<LPSOCKADDR>(&copy), length, nullptr, text, &size) != 0) return false;
    out = text;
    out = out.substr(0, out.find(L'%'));
    return true;
}

std::wstring PlainText(const SOCKADDR_INET& sa) {
    std::wstring text;
    SockaddrToText(text, sa);
    return text;
}

}  // namespace

bool AdapterList::Read(USHORT family, std::vector<AdapterInfo>& out) {
    AdapterList list(family, 1000);
    const bool ok = list.Read();
    out = std::move(list.records);
    return ok;
}

bool AdapterList::Read() {
    try {
        AdapterAddrReader reader(family);
        size_t walked = 0;
        for (const auto& a : reader.adapters) {
            if (++walked > 1000 || static_cast<int>(records.size()) >= maxRecords) break;
            if (a.operStatus != 1 || a.ifType == 24 || a.physicalAddress.size() != 6) continue;
            if (a.friendlyName.empty() || a.multicast.empty()) continue;
            // The first unicast address of the record's family.
            const AdapterUnicast* unicast = nullptr;
            for (const auto& u : a.unicast)
                if (family == AF_UNSPEC || u.addr.si_family == family) {
                    unicast = &u;
                    break;
                }
            if (!unicast) continue;
            const USHORT af = unicast->addr.si_family;
            if (af == AF_INET6 && a.ipv6IfIndex == 0) continue;
            AdapterInfo r;
            r.family = af;
            r.friendlyName = a.friendlyName;
            r.macText = MacToText(a.physicalAddress.data(), 6);
            if (!AddressText(unicast->addr, r.addressText)) continue;
            r.prefixLength = unicast->prefixLength;
            SOCKADDR_INET mask, network;
            const bool haveMask = PrefixToMask(r.prefixLength, af, mask);
            const bool haveNetwork = MaskAddress(r.prefixLength, af, unicast->addr, network);
            if (haveMask) r.maskText = PlainText(mask);
            if (haveNetwork) r.networkText = PlainText(network);
            if (!AddressText(a.multicast.front(), r.multicastText)) continue;
            r.luid.Value = a.luid;
            r.ifType = a.ifType;
            // The adapter name is the GUID in braces.
            std::wstring name(a.adapterName.begin(), a.adapterName.end());
            if (IIDFromString(name.c_str(), &r.guid) != S_OK) r.guid = GUID{};
            if (af == AF_INET) {
                const ULONG net = haveNetwork ? network.Ipv4.sin_addr.S_un.S_addr : 0;
                const ULONG m = haveMask ? mask.Ipv4.sin_addr.S_un.S_addr : 0;
                if (net != 0 && m != 0) r.broadcastText = IPv4ToText(net | ~m);
            } else {
                r.ipv6InterfaceIndex = a.ipv6IfIndex;
            }
            records.push_back(std::move(r));
        }
    } catch (...) {
        return false;
    }
    return true;
}

}  // namespace IP
