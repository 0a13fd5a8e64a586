#pragma once
// One local network adapter as the adapter list reads it.

#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>

#include <string>

namespace IP {

struct AdapterInfo {
    AdapterInfo() = default;
    AdapterInfo(const AdapterInfo&) = default;
    AdapterInfo& operator=(const AdapterInfo&) = default;

    UINT32 family = 0;           // 2 IPv4, 23 IPv6
    std::wstring friendlyName;
    std::wstring macText;        // "00-1A-2B-3C-4D-5E"
    std::wstring addressText;    // first unicast address, no "%" zone suffix
    UINT8 prefixLength = 0;      // on-link prefix length of that address
    std::wstring maskText;
    std::wstring networkText;
    std::wstring multicastText;  // first multicast address, no "%" suffix
    std::wstring broadcastText;  // IPv4 only; empty when network or mask is zero
    ULONG64 ipv6InterfaceIndex = 0;  // IPv6 records only
    DWORD ifType = 0;            // IF_TYPE_* (71 IEEE 802.11 wireless)
    NET_LUID luid{};
    GUID guid{};
};

}  // namespace IP
