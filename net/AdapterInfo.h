#pragma once
// One local network adapter as the adapter list reports it.

#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>

#include <string>

namespace IP {

struct AdapterInfo {
    ULONG family;                // AF_INET or AF_INET6: the family the list was read for
    std::wstring friendlyName;
    std::wstring macText;        // "%02X-%02X-%02X-%02X-%02X-%02X"
    std::wstring addressText;    // first unicast address, without a zone suffix
    UINT8 prefixLength;          // on-link prefix length of that address
    std::wstring maskText;
    std::wstring networkText;
    std::wstring multicastText;  // first multicast address, without a zone suffix
    std::wstring broadcastText;  // IPv4 only; empty when network or mask is zero
    ULONG64 ipv6InterfaceIndex;  // IPv6 records only
    NET_LUID luid;
    GUID guid;
};

}  // namespace IP
