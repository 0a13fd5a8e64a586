#pragma once
// The test of a captured record against the conditions of a capture.
//
// IPv4 captures and IPv6 captures through the NDIS capture filter test, in
// this order, the protocol (a number without a name of its own counts as
// -1, "その他"), the source and destination addresses, the source and
// destination ports and the length; IPv6 captures through a raw socket,
// whose records carry none of the others, test the length only. A value
// matches a list when one of its ranges holds it: an empty list passes
// nothing.

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "capture/PacketCaptureSettings.h"
#include "capture/PacketRecord.h"

class PacketRecordFilter {
public:
    explicit PacketRecordFilter(const PacketCaptureSettings& settings);
    bool Passes(const PacketRecord& record) const;

private:
    using Ranges = std::vector<std::pair<int, int>>;
    // One bit per value 0 to 65535: whether a range of the list holds it.
    using ValueBits = std::vector<uint64_t>;
    static ValueBits _bits(const Ranges& ranges);
    static bool _in(const ValueBits& bits, uint32_t value) {
        // In range and set, tested without a branch.
        return (value < 65536) & (((bits[(value & 0xFFFF) >> 6] >> (value & 63)) & 1) != 0);
    }
    bool _address_passes(const SOCKADDR_INET& addr, const std::vector<std::pair<ULONG, ULONG>>& v4,
                         const std::vector<IP::IPv6AddrSet>& v6) const;

    bool _lengthOnly;
    bool _v4;
    std::array<bool, 256> _protocolPasses{};
    bool _unnamedPasses = false;  // numbers above 255
    std::vector<std::pair<ULONG, ULONG>> _sourceV4;  // [first, last] in host order
    std::vector<std::pair<ULONG, ULONG>> _destinationV4;
    std::vector<IP::IPv6AddrSet> _sourceV6;
    std::vector<IP::IPv6AddrSet> _destinationV6;
    ValueBits _sourcePorts;
    ValueBits _destinationPorts;
    ValueBits _lengths;
};
