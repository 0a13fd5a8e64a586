#include "capture/PacketRecordFilter.h"

#include <algorithm>

#include "capture/FilterTables.h"

namespace {

std::vector<std::pair<ULONG, ULONG>> HostOrder(const std::vector<IP::IPv4Range>& ranges) {
    std::vector<std::pair<ULONG, ULONG>> out;
    out.reserve(ranges.size());
    // The end is one past the last address, modulo 2^32: 0.0.0.0 ends a
    // range at 255.255.255.255.
    for (const auto& r : ranges) out.emplace_back(ntohl(r.start), ntohl(r.end) - 1);
    return out;
}

}  // namespace

PacketRecordFilter::PacketRecordFilter(const PacketCaptureSettings& settings)
    : _lengthOnly(settings.LengthOnly()),
      _v4(settings.ipVersion == 0),
      _sourceV4(HostOrder(settings.sourceV4)),
      _destinationV4(HostOrder(settings.destinationV4)),
      _sourceV6(settings.sourceV6),
      _destinationV6(settings.destinationV6),
      _sourcePorts(settings.sourcePorts),
      _destinationPorts(settings.destinationPorts),
      _lengths(settings.lengths) {
    const auto& names = ProtocolNameTable();
    const auto& listed = settings.protocols;
    auto passes = [&](int key) {
        const bool in = std::find(listed.begin(), listed.end(), key) != listed.end();
        return in != settings.excludeProtocols;
    };
    for (int number = 0; number < 256; ++number)
        _protocolPasses[number] = passes(names.count(number) ? number : -1);
    _unnamedPasses = passes(-1);
}

bool PacketRecordFilter::_in(const Ranges& ranges, int value) {
    for (const auto& [first, end] : ranges)
        if (first <= value && value <= end - 1) return true;
    return false;
}

bool PacketRecordFilter::_address_passes(const SOCKADDR_INET& addr, const std::vector<std::pair<ULONG, ULONG>>& v4,
                                         const std::vector<IP::IPv6AddrSet>& v6) const {
    if (_v4) {
        const ULONG a = ntohl(addr.Ipv4.sin_addr.S_un.S_addr);
        for (const auto& [first, last] : v4)
            if (first <= a && a <= last) return true;
        return false;
    }
    for (const auto& set : v6)
        if (set.Contains(addr.Ipv6.sin6_addr)) return true;
    return false;
}

bool PacketRecordFilter::Passes(const PacketRecord& record) const {
    if (!_lengthOnly) {
        const bool protocol = record.protocol < 256 ? _protocolPasses[record.protocol] : _unnamedPasses;
        if (!protocol) return false;
        if (!_address_passes(record.sourceAddr, _sourceV4, _sourceV6)) return false;
        if (!_address_passes(record.destinationAddr, _destinationV4, _destinationV6)) return false;
        if (!_in(_sourcePorts, record.sourcePortValue)) return false;
        if (!_in(_destinationPorts, record.destinationPortValue)) return false;
    }
    return _in(_lengths, static_cast<int>(std::min<uint32_t>(record.length, INT32_MAX)));
}
