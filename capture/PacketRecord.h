#pragma once
// One captured packet: every column of the packet list as ready-made text,
// the values the capture filters test, and the bytes as a hexadecimal and a
// character dump. Created empty; a capture stream or the packet list file
// reader fills it.

#include <winsock2.h>
#include <ws2tcpip.h>
#include <ws2ipdef.h>

#include <cstdint>
#include <string>

struct PacketRecord {
    PacketRecord();

    uint32_t number = 0;          // the list's running number; 0 until the window numbers it
    std::wstring time;            // "%02d:%02d:%02d:%03d"
    std::wstring source;          // address text, "-" where the stream cannot tell it
    std::wstring destination;
    std::wstring sourcePort;      // "%d" for TCP and UDP, else "-"
    std::wstring destinationPort;
    std::wstring protocolName;    // ProtocolNameTable's name; "-" or "" for a number without one
    uint32_t length = 0;          // bytes captured (what the dumps show)
    std::wstring hexDump;         // "%02X " per byte
    std::wstring textDump;        // one character per byte
    uint32_t protocol = 0;        // IP protocol number
    SOCKADDR_INET sourceAddr;     // zero where not decoded
    SOCKADDR_INET destinationAddr;
    uint16_t sourcePortValue = 0;  // host byte order
    uint16_t destinationPortValue = 0;

    // Whether the record holds what a capture stream writes: a time of the
    // form hh:mm:ss:mmm, both addresses of one family or both "-", then
    // (with addresses) decimal ports or "-" and a protocol name of the
    // table, "-" or "" (what the streams write for an unnamed number);
    // (without) "-" in the port and protocol columns; a length of 1 to
    // 65535 and a non-empty dump of upper-case hexadecimal digits and
    // spaces. The number and the text dump are not checked.
    bool IsValid() const;
};

// True when every character is a digit: 0 to 9 below U+0100, and what the
// system classes as a digit above (full-width digits among them). "" is
// true.
bool IsDigitsOnly(const std::wstring& text);

// Plain decimal digits 0 to 9 read as a number that stops growing at
// UINT32_MAX; false for an empty text or any other character.
bool ReadDecimal(const std::wstring& text, uint32_t& value);
