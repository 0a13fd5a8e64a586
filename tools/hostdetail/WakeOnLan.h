#pragma once
// Wake-on-LAN: the magic packet of a MAC address (six bytes 0xFF, then the
// address sixteen times) sent as one UDP datagram to the broadcast address,
// port 9.

#include <winsock2.h>
#include <windows.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "foundation/ServiceSlot.h"

namespace HOSTDETAIL {

constexpr size_t kMagicPacketSize = 102;
using MacBytes = std::array<uint8_t, 6>;

// Results of SendMagicPacket.
enum : int { WOL_SENT = 1, WOL_FAILED = 2 };

// Six groups of one or two hexadecimal digits (either case) joined by "-";
// nothing else is a MAC address here.
std::optional<MacBytes> ParseMacText(const std::wstring& macText);
// Whether the text names a host to wake: not "", not "-", exactly six
// groups separated by "-".
bool IsWakeOnLanTarget(const std::wstring& macText);
std::array<uint8_t, kMagicPacketSize> BuildMagicPacket(const MacBytes& mac);

// Where the packet goes: 255.255.255.255, UDP port 9, unless a test points
// it elsewhere.
sockaddr_in BroadcastDestination();
struct WakeOnLanDestinationSeam;
using WakeOnLanDestinationSlot =
    SYSTEM::Slot<SYSTEM::FunctionSeam<WakeOnLanDestinationSeam, sockaddr_in(), &BroadcastDestination>>;

// Sends the packet of the address once: WOL_SENT when all 102 bytes went
// out, else WOL_FAILED (a text that is no address, a socket that cannot be
// had, a short or failed send).
int SendMagicPacket(const std::wstring& macText);

}  // namespace HOSTDETAIL
