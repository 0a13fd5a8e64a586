#include "net/AdapterList.h"

#include <objbase.h>

#include <cstdio>
#include <string>

#include "net/AdapterSource.h"
#include "net/AddrRange.h"
#include "net/IPAddrConverter.h"

namespace IP {

namespace {

constexpr int kMaxAdaptersWalked = 1000;

std::wstring MacText(const std::vector<BYTE>& mac) {
    wchar_t text[32] = {};
    swprintf(text, 32, L"%02X-%02X-%02X-%02X-%02X-%02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    return text;
}

// The address text with any zone suffix cut off.
bool AddressText(const SOCKADDR_INET& sa, std::wstring& text) {
    if (!SockaddrToText(text, sa)) return false;
    auto percent = text.find(L'%');
    if (percent != std::wstring::npos) text.resize(percent);
    return !text.empty();
}

// The first unicast address of the family (the source lists all of them).
const AdapterUnicast* FirstUnicast(const AdapterRecord& a, USHORT family) {
    for (const auto& u : a.unicast)
        if (family == AF_UNSPEC || u.addr.si_family == family) return &u;
    return nullptr;
}

void FillNetwork(AdapterInfo& info, const AdapterUnicast& u) {
    USHORT family = u.addr.si_family;
    SOCKADDR_INET mask{}, network{};
    if (PrefixToMask(u.prefixLength, family, mask)) SockaddrToText(info.maskText, mask);
    if (MaskAddress(u.prefixLength, family, u.addr, network)) SockaddrToText(info.networkText, network);
    if (family != AF_INET) return;
    ULONG net = network.Ipv4.sin_addr.S_un.S_addr;
    ULONG m = mask.Ipv4.sin_addr.S_un.S_addr;
    if (net != 0 && m != 0) info.broadcastText = IPv4ToText(net | ~m);
}

GUID GuidOf(const std::string& adapterName) {
    GUID guid{};
    std::wstring text(adapterName.begin(), adapterName.end());
    if (FAILED(CLSIDFromString(text.c_str(), &guid))) guid = GUID{};
    return guid;
}

}  // namespace

bool AdapterList::Read() {
    try {
        std::vector<AdapterRecord> adapters;
        DWORD rc = CurrentAdapterSource()->ReadAdapters(family, adapters);
        if (rc == ERROR_NO_DATA) return true;  // no adapter of the family at all
        if (rc != NO_ERROR) return false;
        int walked = 0;
        for (const auto& a : adapters) {
            if (walked++ >= kMaxAdaptersWalked || static_cast<int>(records.size()) >= maxRecords) break;
            if (a.operStatus != IfOperStatusUp || a.ifType == IF_TYPE_SOFTWARE_LOOPBACK) continue;
            if (a.physicalAddress.size() != 6 || a.friendlyName.empty() || a.multicast.empty()) continue;
            const AdapterUnicast* unicast = FirstUnicast(a, family);
            if (!unicast) continue;
            USHORT addrFamily = unicast->addr.si_family;
            if (addrFamily == AF_INET6 && a.ipv6IfIndex == 0) continue;

            AdapterInfo info{};
            info.family = addrFamily;
            info.friendlyName = a.friendlyName;
            info.macText = MacText(a.physicalAddress);
            if (!AddressText(unicast->addr, info.addressText)) continue;
            info.prefixLength = unicast->prefixLength;
            FillNetwork(info, *unicast);
            if (!AddressText(a.multicast.front(), info.multicastText)) continue;
            info.ipv6InterfaceIndex = addrFamily == AF_INET6 ? a.ipv6IfIndex : 0;
            info.luid.Value = a.luid;
            info.guid = GuidOf(a.adapterName);
            records.push_back(std::move(info));
        }
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace IP
