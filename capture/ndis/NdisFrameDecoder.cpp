#include "capture/ndis/NdisFrameDecoder.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstring>
#include <string>

#include "capture/FilterTables.h"
#include "capture/PacketDecoder.h"

namespace NDIS {

namespace {

constexpr wchar_t kNoValue[] = L"-";
constexpr size_t kEthernetHeader = 14;
constexpr size_t kNextHeaderAt = 6;
constexpr size_t kSourceAt = 8;
constexpr size_t kDestinationAt = 24;
constexpr size_t kFixedHeader = 40;

// The address at `at` when the packet holds all 16 bytes of it.
bool DecodeAddress(std::span<const BYTE> packet, size_t at, std::wstring& text, SOCKADDR_INET& value) {
    if (packet.size() < at + 16) {
        text = kNoValue;
        return false;
    }
    IN6_ADDR address;
    std::memcpy(&address, packet.data() + at, sizeof(address));
    wchar_t buffer[INET6_ADDRSTRLEN + 1] = {};
    text = InetNtopW(AF_INET6, &address, buffer, INET6_ADDRSTRLEN) ? buffer : kNoValue;
    std::memcpy(&value.Ipv6.sin6_addr, &address, sizeof(address));
    return true;
}

}  // namespace

bool FindIPv6Packet(std::span<const BYTE> frame, UINT32 linkHeaderOffset, std::span<const BYTE>& packet) {
    const size_t start = static_cast<size_t>(linkHeaderOffset) + kEthernetHeader;
    if (frame.size() < start) return false;
    if (frame[start - 2] != 0x86 || frame[start - 1] != 0xDD) return false;
    packet = frame.subspan(start);
    return true;
}

void DecodeIPv6Columns(PacketRecord& record, std::span<const BYTE> packet) {
    if (packet.size() > kNextHeaderAt) {
        const BYTE next = packet[kNextHeaderAt];
        record.protocol = next;
        const auto& names = ProtocolNameTable();
        const auto name = names.find(static_cast<int>(next));
        record.protocolName = name != names.end() ? name->second : std::wstring();
    } else {
        record.protocolName = kNoValue;
    }
    DecodeAddress(packet, kSourceAt, record.source, record.sourceAddr);
    DecodeAddress(packet, kDestinationAt, record.destination, record.destinationAddr);

    record.sourcePort = kNoValue;
    record.destinationPort = kNoValue;
    if (packet.size() <= kNextHeaderAt) return;
    const BYTE next = packet[kNextHeaderAt];
    if (next != IPPROTO_TCP && next != IPPROTO_UDP) return;
    if (packet.size() >= kFixedHeader + 2) {
        record.sourcePortValue = static_cast<uint16_t>((packet[kFixedHeader] << 8) | packet[kFixedHeader + 1]);
        record.sourcePort = std::to_wstring(record.sourcePortValue);
    }
    if (packet.size() >= kFixedHeader + 4) {
        record.destinationPortValue =
            static_cast<uint16_t>((packet[kFixedHeader + 2] << 8) | packet[kFixedHeader + 3]);
        record.destinationPort = std::to_wstring(record.destinationPortValue);
    }
}

bool DecodeFrame(PacketRecord& record, std::span<const BYTE> frame, UINT32 linkHeaderOffset) {
    std::span<const BYTE> packet;
    if (!FindIPv6Packet(frame, linkHeaderOffset, packet)) return false;
    CAPTURE::DecodeCommon(record, packet);
    DecodeIPv6Columns(record, packet);
    return true;
}

}  // namespace NDIS
