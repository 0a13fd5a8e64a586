#pragma once
// The columns of a PacketRecord worked out from one link-layer frame of the
// NDIS capture: `linkHeaderOffset` bytes in front of the Ethernet header
// (18 on IEEE 802.11 adapters, else 0), the Ethernet type at 12 after them
// and the IPv6 packet behind the 14-byte Ethernet header. Only IPv6 frames
// are decoded; fields are read only where the packet holds them.

#include <windows.h>

#include <span>

#include "capture/PacketRecord.h"

namespace NDIS {

// The link header's size in front of the Ethernet header for an adapter of
// that interface type (71: IEEE 802.11).
inline UINT32 LinkHeaderOffset(DWORD ifType) { return ifType == 71 ? 18u : 0u; }

// The IPv6 packet the frame carries; false (and `packet` untouched) for a
// frame of another Ethernet type or too short for its headers.
bool FindIPv6Packet(std::span<const BYTE> frame, UINT32 linkHeaderOffset, std::span<const BYTE>& packet);

// The IPv6 columns of a packet that starts with its IPv6 header: the next
// header's number and name ("" for a number without a name), both
// addresses as text and value, and for TCP and UDP both ports right after
// the fixed header; a field the packet does not hold shows "-".
void DecodeIPv6Columns(PacketRecord& record, std::span<const BYTE> packet);

// A whole frame into the record: false (the record untouched) unless it
// carries IPv6; else the common columns and the IPv6 columns of its packet.
bool DecodeFrame(PacketRecord& record, std::span<const BYTE> frame, UINT32 linkHeaderOffset);

}  // namespace NDIS
