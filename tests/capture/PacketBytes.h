#pragma once
// Packets for the capture tests, byte by byte.

#include <windows.h>

#include <array>
#include <cstdint>
#include <vector>

namespace TESTS {

struct IPv4Packet {
    BYTE protocol = 6;
    std::array<BYTE, 4> source{10, 0, 0, 1};
    std::array<BYTE, 4> destination{10, 0, 0, 2};
    uint16_t sourcePort = 0;
    uint16_t destinationPort = 0;
    size_t length = 40;       // whole packet
    int headerWords = 5;      // IHL
    uint16_t fragment = 0;    // flags and fragment offset

    std::vector<BYTE> Bytes() const {
        std::vector<BYTE> b(length, 0);
        auto put = [&b](size_t at, BYTE v) {
            if (at < b.size()) b[at] = v;
        };
        put(0, static_cast<BYTE>(0x40 | headerWords));
        put(2, static_cast<BYTE>(length >> 8));
        put(3, static_cast<BYTE>(length));
        put(6, static_cast<BYTE>(fragment >> 8));
        put(7, static_cast<BYTE>(fragment));
        put(8, 64);
        put(9, protocol);
        for (int i = 0; i < 4; ++i) {
            put(12 + i, source[i]);
            put(16 + i, destination[i]);
        }
        const size_t h = static_cast<size_t>(headerWords) * 4;
        // Options (when the header is longer) are filled with a marker that
        // must never show as a port.
        for (size_t i = 20; i < h; ++i) put(i, 0x99);
        put(h, static_cast<BYTE>(sourcePort >> 8));
        put(h + 1, static_cast<BYTE>(sourcePort));
        put(h + 2, static_cast<BYTE>(destinationPort >> 8));
        put(h + 3, static_cast<BYTE>(destinationPort));
        return b;
    }
};

}  // namespace TESTS

namespace TESTS {

// A link-layer frame as the NDIS capture delivers it: `linkHeader` bytes
// (0x77) in front of the Ethernet header, then an IPv6 packet.
struct IPv6Frame {
    size_t linkHeader = 0;
    uint16_t etherType = 0x86DD;
    BYTE nextHeader = 6;
    std::array<BYTE, 16> source{0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01};
    std::array<BYTE, 16> destination{0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x02};
    uint16_t sourcePort = 0;
    uint16_t destinationPort = 0;
    size_t packetLength = 60;  // bytes after the Ethernet header

    std::vector<BYTE> Bytes() const {
        std::vector<BYTE> b(linkHeader + 14, 0x77);
        for (size_t i = 0; i < 12; ++i) b[linkHeader + i] = static_cast<BYTE>(0xA0 + i);
        b[linkHeader + 12] = static_cast<BYTE>(etherType >> 8);
        b[linkHeader + 13] = static_cast<BYTE>(etherType);
        std::vector<BYTE> p(packetLength, 0);
        auto put = [&p](size_t at, BYTE v) {
            if (at < p.size()) p[at] = v;
        };
        put(0, 0x60);
        put(6, nextHeader);
        put(7, 64);
        for (size_t i = 0; i < 16; ++i) {
            put(8 + i, source[i]);
            put(24 + i, destination[i]);
        }
        put(40, static_cast<BYTE>(sourcePort >> 8));
        put(41, static_cast<BYTE>(sourcePort));
        put(42, static_cast<BYTE>(destinationPort >> 8));
        put(43, static_cast<BYTE>(destinationPort));
        b.insert(b.end(), p.begin(), p.end());
        return b;
    }
};

}  // namespace TESTS
