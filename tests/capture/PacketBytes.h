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
