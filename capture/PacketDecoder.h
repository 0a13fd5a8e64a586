#pragma once
// The columns of a PacketRecord worked out from a packet's bytes. The
// capture streams and the replay of recorded packets go through these same
// functions.

#include <windows.h>

#include <span>
#include <string>

#include "capture/PacketRecord.h"

namespace CAPTURE {

// "%02d:%02d:%02d:%03d" of hour, minute, second and milliseconds.
std::wstring CaptureTimeText(const SYSTEMTIME& time);
// "%02X " per byte, the last one included.
void AppendHexDump(std::wstring& out, std::span<const BYTE> bytes);
// One character per byte: 0x00 a space, 0x20-0x7E and 0xA0-0xDF the same
// code unit, every other byte U+FF65.
void AppendTextDump(std::wstring& out, std::span<const BYTE> bytes);

// The columns every stream fills: length, the local time now, both dumps
// (left empty for no bytes).
void DecodeCommon(PacketRecord& record, std::span<const BYTE> bytes);
void DecodeCommon(PacketRecord& record, std::span<const BYTE> bytes, const SYSTEMTIME& now);

// The IPv4 columns of a packet that starts with its IPv4 header: protocol
// number and name ("-" for a number without a name), both addresses as
// text and value, and for TCP and UDP both ports read after the header
// (header length from the IHL field), only in the first fragment and only
// when the packet holds them; else the port texts are "-". Bytes past the
// packet's end read as zeros.
void DecodeIPv4Columns(PacketRecord& record, std::span<const BYTE> bytes);
// What a raw IPv6 socket tells: nothing; every decoded column is "-".
void DecodeIPv6RawColumns(PacketRecord& record);

// Common columns and IPv4 columns, as the IPv4 raw-socket stream fills a record.
inline void DecodeIPv4Packet(PacketRecord& record, std::span<const BYTE> bytes) {
    DecodeCommon(record, bytes);
    DecodeIPv4Columns(record, bytes);
}
// Common columns and "-", as the IPv6 raw-socket stream fills a record.
inline void DecodeIPv6RawPacket(PacketRecord& record, std::span<const BYTE> bytes) {
    DecodeCommon(record, bytes);
    DecodeIPv6RawColumns(record);
}

}  // namespace CAPTURE
