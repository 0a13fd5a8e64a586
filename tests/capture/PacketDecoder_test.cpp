#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PacketBytes.h"
#include "capture/PacketDecoder.h"

namespace {

struct DecodeCase {
    const char* what;
    TESTS::IPv4Packet packet;
    const wchar_t* protocolName;
    uint32_t protocol;
    const wchar_t* source;
    const wchar_t* destination;
    const wchar_t* sourcePort;
    const wchar_t* destinationPort;
    uint16_t sourcePortValue;
    uint16_t destinationPortValue;
};

TESTS::IPv4Packet Packet(BYTE protocol, std::array<BYTE, 4> from, uint16_t fromPort, std::array<BYTE, 4> to,
                         uint16_t toPort, size_t length, int words = 5, uint16_t fragment = 0) {
    TESTS::IPv4Packet p;
    p.protocol = protocol;
    p.source = from;
    p.destination = to;
    p.sourcePort = fromPort;
    p.destinationPort = toPort;
    p.length = length;
    p.headerWords = words;
    p.fragment = fragment;
    return p;
}

}  // namespace

TEST(PacketDecoder, IPv4ColumnsForATableOfPackets) {
    const std::vector<DecodeCase> cases = {
        {"40-byte TCP", Packet(6, {192, 168, 0, 2}, 1025, {192, 168, 0, 1}, 80, 40), L"TCP", 6, L"192.168.0.2",
         L"192.168.0.1", L"1025", L"80", 1025, 80},
        {"UDP from 53", Packet(17, {10, 0, 0, 53}, 53, {10, 0, 0, 1}, 5353, 60), L"UDP", 17, L"10.0.0.53", L"10.0.0.1",
         L"53", L"5353", 53, 5353},
        {"ICMP", Packet(1, {10, 0, 0, 1}, 0x0800, {10, 0, 0, 2}, 0x1234, 28), L"ICMP", 1, L"10.0.0.1", L"10.0.0.2",
         L"-", L"-", 0, 0},
        {"unnamed protocol 200", Packet(200, {1, 2, 3, 4}, 1, {5, 6, 7, 8}, 2, 30), L"-", 200, L"1.2.3.4", L"5.6.7.8",
         L"-", L"-", 0, 0},
        {"GRE", Packet(47, {10, 0, 0, 5}, 1, {10, 0, 0, 6}, 2, 50), L"-", 47, L"10.0.0.5", L"10.0.0.6", L"-", L"-", 0,
         0},
        // Header options: the ports follow the 24-byte header, not offset 20.
        {"TCP with options", Packet(6, {10, 0, 0, 1}, 443, {10, 0, 0, 2}, 50000, 64, 6), L"TCP", 6, L"10.0.0.1",
         L"10.0.0.2", L"443", L"50000", 443, 50000},
        {"UDP with 40 option bytes", Packet(17, {10, 0, 0, 1}, 67, {255, 255, 255, 255}, 68, 100, 15), L"UDP", 17,
         L"10.0.0.1", L"255.255.255.255", L"67", L"68", 67, 68},
        // A later fragment carries no transport header.
        {"later fragment", Packet(17, {10, 0, 0, 1}, 1111, {10, 0, 0, 2}, 2222, 200, 5, 185), L"UDP", 17, L"10.0.0.1",
         L"10.0.0.2", L"-", L"-", 0, 0},
        {"first fragment with more to come", Packet(17, {10, 0, 0, 1}, 1111, {10, 0, 0, 2}, 2222, 200, 5, 0x2000),
         L"UDP", 17, L"10.0.0.1", L"10.0.0.2", L"1111", L"2222", 1111, 2222},
        // Cut short before the ports.
        {"TCP of 22 bytes", Packet(6, {10, 0, 0, 1}, 1, {10, 0, 0, 2}, 2, 22), L"TCP", 6, L"10.0.0.1", L"10.0.0.2",
         L"-", L"-", 0, 0},
        {"TCP with options of 26 bytes", Packet(6, {10, 0, 0, 1}, 1, {10, 0, 0, 2}, 2, 26, 6), L"TCP", 6, L"10.0.0.1",
         L"10.0.0.2", L"-", L"-", 0, 0},
        // (the builder's "ports" then overwrite the destination)
        {"header length below 20", Packet(6, {10, 0, 0, 1}, 1, {10, 0, 0, 2}, 2, 40, 4), L"TCP", 6, L"10.0.0.1",
         L"0.1.0.2", L"-", L"-", 0, 0},
        // Shorter than the header: the missing bytes read as zeros.
        {"12 bytes", Packet(6, {10, 0, 0, 1}, 1, {10, 0, 0, 2}, 2, 12), L"TCP", 6, L"0.0.0.0", L"0.0.0.0", L"-", L"-",
         0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<BYTE> bytes = c.packet.Bytes();
        PacketRecord r;
        CAPTURE::DecodeIPv4Packet(r, bytes);
        EXPECT_EQ(r.protocolName, c.protocolName);
        EXPECT_EQ(r.protocol, c.protocol);
        EXPECT_EQ(r.source, c.source);
        EXPECT_EQ(r.destination, c.destination);
        EXPECT_EQ(r.sourcePort, c.sourcePort);
        EXPECT_EQ(r.destinationPort, c.destinationPort);
        EXPECT_EQ(r.sourcePortValue, c.sourcePortValue);
        EXPECT_EQ(r.destinationPortValue, c.destinationPortValue);
        EXPECT_EQ(r.length, bytes.size());
        EXPECT_EQ(r.hexDump.size(), 3 * bytes.size());
        EXPECT_EQ(r.textDump.size(), bytes.size());
        EXPECT_EQ(r.sourceAddr.si_family, AF_INET);
        if (bytes.size() >= 20) {
            EXPECT_EQ(memcmp(&r.sourceAddr.Ipv4.sin_addr, &bytes[12], 4), 0);
            EXPECT_EQ(memcmp(&r.destinationAddr.Ipv4.sin_addr, &bytes[16], 4), 0);
        }
        EXPECT_TRUE(r.IsValid());
    }
}

TEST(PacketDecoder, EmptyPacketKeepsTheTimeAndReadsZeros) {
    PacketRecord r;
    CAPTURE::DecodeIPv4Packet(r, {});
    EXPECT_EQ(r.length, 0u);
    EXPECT_EQ(r.time.size(), 12u);
    EXPECT_EQ(r.hexDump, L"");
    EXPECT_EQ(r.textDump, L"");
    EXPECT_EQ(r.protocol, 0u);
    EXPECT_EQ(r.protocolName, L"HOPOPT");
    EXPECT_EQ(r.source, L"0.0.0.0");
    EXPECT_EQ(r.destination, L"0.0.0.0");
    EXPECT_EQ(r.sourcePort, L"-");
    EXPECT_EQ(r.destinationPort, L"-");
    // Nothing to show: such a record does not pass the list check.
    EXPECT_FALSE(r.IsValid());
}

TEST(PacketDecoder, DumpsAndTime) {
    const std::vector<BYTE> bytes{0x00, 0x41, 0x7F, 0xA1, 0xE0, 0xB1, 0xE3, 0x1F, 0x20, 0x7E, 0x9F, 0xA0, 0xDF, 0xFF};
    PacketRecord r;
    SYSTEMTIME t{};
    t.wHour = 3;
    t.wMinute = 4;
    t.wSecond = 5;
    t.wMilliseconds = 6;
    CAPTURE::DecodeCommon(r, bytes, t);
    EXPECT_EQ(r.time, L"03:04:05:006");
    EXPECT_EQ(r.hexDump, L"00 41 7F A1 E0 B1 E3 1F 20 7E 9F A0 DF FF ");
    EXPECT_EQ(r.textDump, std::wstring(L" A\uFF65\u00A1\uFF65\u00B1\uFF65\uFF65 ~\uFF65\u00A0\u00DF\uFF65"));
    EXPECT_EQ(r.length, bytes.size());
    t.wHour = 23;
    t.wMinute = 59;
    t.wSecond = 59;
    t.wMilliseconds = 999;
    EXPECT_EQ(CAPTURE::CaptureTimeText(t), L"23:59:59:999");

    // Every byte value: three hex characters and one text character each.
    std::vector<BYTE> all(256);
    for (int i = 0; i < 256; ++i) all[i] = static_cast<BYTE>(i);
    CAPTURE::DecodeCommon(r, all, t);
    ASSERT_EQ(r.hexDump.size(), 768u);
    ASSERT_EQ(r.textDump.size(), 256u);
    for (int i = 0; i < 256; ++i) {
        wchar_t hex[4];
        swprintf(hex, 4, L"%02X ", i);
        EXPECT_EQ(r.hexDump.substr(3 * i, 3), hex);
        const bool same = (i >= 0x20 && i <= 0x7E) || (i >= 0xA0 && i <= 0xDF);
        const wchar_t expected = i == 0 ? L' ' : (same ? static_cast<wchar_t>(i) : L'\xFF65');
        EXPECT_EQ(r.textDump[i], expected) << i;
    }
}

TEST(PacketDecoder, IPv6RawSocketTellsNothingButTheBytes) {
    TESTS::IPv4Packet p;  // whatever the bytes, the columns are "-"
    const std::vector<BYTE> bytes = p.Bytes();
    PacketRecord r;
    CAPTURE::DecodeIPv6RawPacket(r, bytes);
    for (const std::wstring* text : {&r.protocolName, &r.source, &r.destination, &r.sourcePort, &r.destinationPort})
        EXPECT_EQ(*text, L"-");
    EXPECT_EQ(r.protocol, 0u);
    EXPECT_EQ(r.sourceAddr.si_family, 0);
    EXPECT_EQ(r.sourcePortValue, 0);
    EXPECT_EQ(r.length, 40u);
    EXPECT_TRUE(r.IsValid());
}
