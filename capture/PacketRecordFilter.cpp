#include "capture/PacketRecordFilter.h"

#include <algorithm>
#include <climits>
#include <iterator>

#include "capture/FilterTables.h"

namespace {

std::vector<std::pair<ULONG, ULONG>> HostOrder(const std::vector<IP::IPv4Range>& ranges) {
    std::vector<std::pair<ULONG, ULONG>> sorted;
    sorted.reserve(ranges.size());
    // The end is one past the last address, modulo 2^32: 0.0.0.0 ends a
    // range at 255.255.255.255. A range whose end is its start holds nothing.
    for (const auto& r : ranges) {
        const ULONG first = ntohl(r.start), last = ntohl(r.end) - 1;
        if (first <= last) sorted.emplace_back(first, last);
    }
    // Sorted by their first address and joined where they meet, so that one
    // search finds the only range that can hold an address.
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::pair<ULONG, ULONG>> out;
    for (const auto& r : sorted) {
        if (!out.empty() && (out.back().second == ULONG_MAX || r.first <= out.back().second + 1))
            out.back().second = std::max(out.back().second, r.second);
        else
            out.push_back(r);
    }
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
      _sourcePorts(_bits(settings.sourcePorts)),
      _destinationPorts(_bits(settings.destinationPorts)),
      _lengths(_bits(settings.lengths)) {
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

PacketRecordFilter::ValueBits PacketRecordFilter::_bits(const Ranges& ranges) {
    ValueBits bits(65536 / 64, 0);
    for (const auto& [first, end] : ranges) {
        // first <= value <= end - 1, within 0 to 65535.
        const int low = std::max(first, 0);
        const int high = std::min(end - 1, 65535);
        for (int v = low; v <= high; ++v) bits[static_cast<size_t>(v) >> 6] |= uint64_t{1} << (v & 63);
    }
    return bits;
}

bool PacketRecordFilter::_address_passes(const SOCKADDR_INET& addr, const std::vector<std::pair<ULONG, ULONG>>& v4,
                                         const std::vector<IP::IPv6AddrSet>& v6) const {
    if (_v4) {
        // The ranges are sorted and disjoint: the one that may hold the
        // address is the last that starts at or below it. The search runs
        // without branches on the address, which a mix of passing and
        // failing packets would mispredict.
        const ULONG a = ntohl(addr.Ipv4.sin_addr.S_un.S_addr);
        size_t n = v4.size();
        if (n == 0) return false;
        const std::pair<ULONG, ULONG>* base = v4.data();
        while (n > 1) {
            const size_t half = n / 2;
            base = base[half].first <= a ? base + half : base;
            n -= half;
        }
        return (base->first <= a) & (a <= base->second);
    }
    for (const auto& set : v6)
        if (set.Contains(addr.Ipv6.sin6_addr)) return true;
    return false;
}

bool PacketRecordFilter::Passes(const PacketRecord& record) const {
    // Every test is made and the results joined without branches (see above).
    bool passes = _in(_lengths, record.length);
    if (!_lengthOnly) {
        passes &= record.protocol < 256 ? _protocolPasses[record.protocol] : _unnamedPasses;
        passes &= _address_passes(record.sourceAddr, _sourceV4, _sourceV6);
        passes &= _address_passes(record.destinationAddr, _destinationV4, _destinationV6);
        passes &= _in(_sourcePorts, record.sourcePortValue);
        passes &= _in(_destinationPorts, record.destinationPortValue);
    }
    return passes;
}
