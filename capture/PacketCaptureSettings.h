#pragma once
// What a capture runs with: the conditions copied out of the capture
// window's filter of the chosen family, the adapters and the adapter
// chosen, the IP version and the capture method; and the capture window's
// settings (both filters, the icon size) loaded from section "Packet".

#include <string>
#include <utility>
#include <vector>

#include "capture/PacketFilter.h"
#include "net/AddrRange.h"
#include "net/AdapterInfo.h"

struct PacketCaptureSettings {
    std::vector<int> protocols;  // numbers of ProtocolNameTable; -1 the unnamed ones
    std::vector<IP::IPv4Range> sourceV4;
    std::vector<IP::IPv4Range> destinationV4;
    std::vector<IP::IPv6AddrSet> sourceV6;
    std::vector<IP::IPv6AddrSet> destinationV6;
    std::vector<std::pair<int, int>> sourcePorts;  // (first, last + 1)
    std::vector<std::pair<int, int>> destinationPorts;
    std::vector<std::pair<int, int>> lengths;
    bool excludeProtocols = false;  // true: the listed protocols are dropped
    std::vector<IP::AdapterInfo> adapters;  // local adapters of the chosen family
    std::wstring nicName;     // [Packet] Mon_NIC
    int ipVersion = 0;        // [Packet] Mon_IP: 0 IPv4, 1 IPv6
    int captureMethod = 0;    // [Packet] Mon_Cap: 0 raw socket, 1 NDIS capture filter
    std::wstring nicAddress;  // the chosen adapter's address, no zone suffix

    // Empties the protocol list and the seven range lists, and clears
    // excludeProtocols.
    void ClearConditions();
    // IPv6 through a raw socket: the records carry no protocol, address or
    // port, only the length is tested.
    bool LengthOnly() const { return ipVersion == 1 && captureMethod == 0; }
};

// The greatest length of the adapter address texts kept.
inline constexpr size_t kNicAddressLength = 64;

// The capture window's settings: what it loads from section "Packet" of
// the settings file and what a start copies into the capture's settings.
class PacketCaptureConfig {
public:
    // Loads the window's settings: [Corvale] IconSize; [Packet] Mon_IP and
    // Mon_Cap (other values than 0 and 1 read as 0); the conditions of the
    // chosen set into that family's filter (a list that would pass nothing
    // leaves the filter at its defaults); the protocol list of the family
    // (missing or empty: every protocol); the adapters of the family and
    // the adapter named by Mon_NIC (the first one when the name is not
    // among them). A failed adapter read leaves the adapters as they were.
    void LoadSettings();
    // The conditions of the filter of the chosen family into `settings`.
    void CopyConditions();

    PacketCaptureSettings settings;
    PacketFilterT<AF_INET> filter4;
    PacketFilterT<AF_INET6> filter6;
    int iconSize = 0;
};

// The protocol condition of a list of names: (protocol numbers in
// ProtocolNameTable's order, whether they are the ones dropped). A list
// with the name of -1 ("その他") becomes the names it lacks, dropped; an
// empty list passes every protocol.
std::pair<std::vector<int>, bool> ProtocolCondition(const std::vector<std::wstring>& names);
