#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "PacketBytes.h"
#include "capture/FilterTables.h"
#include "capture/ndis/NdisFrameDecoder.h"

namespace {

// A number the protocol table has no name for.
BYTE UnnamedProtocol() {
    for (int n = 255; n > 0; --n)
        if (ProtocolNameTable().find(n) == ProtocolNameTable().end()) return static_cast<BYTE>(n);
    return 0;
}

// The frame's bytes copied into a buffer of exactly their size on the heap,
// so that a read past the end is a read past the allocation.
PacketRecord Decode(const std::vector<BYTE>& frame, UINT32 linkHeader, bool& decoded) {
    std::unique_ptr<BYTE[]> exact(new BYTE[frame.size() ? frame.size() : 1]);
    std::copy(frame.begin(), frame.end(), exact.get());
    PacketRecord record;
    decoded = NDIS::DecodeFrame(record, {exact.get(), frame.size()}, linkHeader);
    return record;
}

}  // namespace

TEST(NdisFrameDecoder, InterfaceTypeDecidesWhereTheEthernetHeaderIs) {
    EXPECT_EQ(NDIS::LinkHeaderOffset(71), 18u);
    EXPECT_EQ(NDIS::LinkHeaderOffset(6), 0u);
    EXPECT_EQ(NDIS::LinkHeaderOffset(0), 0u);

    struct Case {
        size_t linkHeader;
        UINT32 offset;
        bool decoded;
    };
    // A wireless frame (type at 30, packet at 32) and an Ethernet frame
    // (type at 12, packet at 14), each read with either offset.
    for (const Case& c : {Case{18, 18, true}, Case{0, 0, true}, Case{18, 0, false}, Case{0, 18, false}}) {
        SCOPED_TRACE(testing::Message() << c.linkHeader << " " << c.offset);
        TESTS::IPv6Frame f;
        f.linkHeader = c.linkHeader;
        f.sourcePort = 443;
        f.destinationPort = 50000;
        bool decoded = false;
        const PacketRecord r = Decode(f.Bytes(), c.offset, decoded);
        ASSERT_EQ(decoded, c.decoded);
        if (!decoded) continue;
        EXPECT_EQ(r.length, 60u);  // the IPv6 packet only
        EXPECT_EQ(r.hexDump.substr(0, 6), L"60 00 ");
        EXPECT_EQ(r.protocol, 6u);
        EXPECT_EQ(r.protocolName, L"TCP");
        EXPECT_EQ(r.source, L"2001:db8::1");
        EXPECT_EQ(r.destination, L"2001:db8::2");
        EXPECT_EQ(r.sourceAddr.Ipv6.sin6_addr.s6_addr[15], 1);
        EXPECT_EQ(r.destinationAddr.Ipv6.sin6_addr.s6_addr[15], 2);
        EXPECT_EQ(r.sourcePort, L"443");
        EXPECT_EQ(r.destinationPort, L"50000");
        EXPECT_EQ(r.sourcePortValue, 443);
        EXPECT_EQ(r.destinationPortValue, 50000);
        EXPECT_TRUE(r.IsValid());
    }
}

TEST(NdisFrameDecoder, OnlyIPv6FramesAreShown) {
    for (uint16_t type : {0x0800, 0x0806, 0x86DC, 0x0000}) {
        TESTS::IPv6Frame f;
        f.etherType = type;
        bool decoded = true;
        Decode(f.Bytes(), 0, decoded);
        EXPECT_FALSE(decoded) << std::hex << type;
    }
}

TEST(NdisFrameDecoder, ProtocolNamesAndPorts) {
    struct Case {
        BYTE next;
        const wchar_t* name;
        const wchar_t* sourcePort;
        const wchar_t* destinationPort;
    };
    const BYTE unnamed = UnnamedProtocol();
    ASSERT_NE(unnamed, 0);
    for (const Case& c : {Case{58, L"ICMPv6", L"-", L"-"}, Case{17, L"UDP", L"53", L"5353"},
                          Case{unnamed, L"", L"-", L"-"}}) {
        TESTS::IPv6Frame f;
        f.nextHeader = c.next;
        f.sourcePort = 53;
        f.destinationPort = 5353;
        bool decoded = false;
        PacketRecord r = Decode(f.Bytes(), 0, decoded);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(r.protocol, c.next);
        EXPECT_EQ(r.protocolName, c.name);
        EXPECT_EQ(r.sourcePort, c.sourcePort);
        EXPECT_EQ(r.destinationPort, c.destinationPort);
    }
}

TEST(NdisFrameDecoder, ShortFramesShowOnlyWhatTheyHold) {
    struct Case {
        size_t packetLength;  // after the Ethernet header
        const wchar_t* protocolName;
        const wchar_t* source;
        const wchar_t* destination;
        const wchar_t* sourcePort;
        const wchar_t* destinationPort;
    };
    const Case cases[] = {
        {0, L"-", L"-", L"-", L"-", L"-"},                                // L + 14
        {6, L"-", L"-", L"-", L"-", L"-"},                                // L + 20: no next header yet
        {7, L"TCP", L"-", L"-", L"-", L"-"},                              // the next header only
        {24, L"TCP", L"2001:db8::1", L"-", L"-", L"-"},                   // the source address only
        {40, L"TCP", L"2001:db8::1", L"2001:db8::2", L"-", L"-"},         // L + 54: the fixed header
        {42, L"TCP", L"2001:db8::1", L"2001:db8::2", L"80", L"-"},        // one port
        {44, L"TCP", L"2001:db8::1", L"2001:db8::2", L"80", L"8080"},     // both
    };
    for (size_t linkHeader : {size_t{0}, size_t{18}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << linkHeader << " + 14 + " << c.packetLength);
            TESTS::IPv6Frame f;
            f.linkHeader = linkHeader;
            f.packetLength = c.packetLength;
            f.sourcePort = 80;
            f.destinationPort = 8080;
            bool decoded = false;
            const PacketRecord r = Decode(f.Bytes(), static_cast<UINT32>(linkHeader), decoded);
            ASSERT_TRUE(decoded);
            EXPECT_EQ(r.length, c.packetLength);
            EXPECT_EQ(r.protocolName, c.protocolName);
            EXPECT_EQ(r.source, c.source);
            EXPECT_EQ(r.destination, c.destination);
            EXPECT_EQ(r.sourcePort, c.sourcePort);
            EXPECT_EQ(r.destinationPort, c.destinationPort);
        }
        // Shorter than the link header and the Ethernet header: dropped.
        bool decoded = true;
        std::vector<BYTE> cut = TESTS::IPv6Frame{linkHeader}.Bytes();
        cut.resize(linkHeader + 13);
        Decode(cut, static_cast<UINT32>(linkHeader), decoded);
        EXPECT_FALSE(decoded);
    }
}

TEST(NdisFrameDecoder, RandomAndMutatedFramesNeverCrash) {
    std::mt19937 random(20261214);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<size_t> length(0, 120);
    TESTS::IPv6Frame sample;
    sample.sourcePort = 1;
    const std::vector<BYTE> base = sample.Bytes();
    size_t decodedCount = 0;
    for (int i = 0; i < 1000000; ++i) {
        std::vector<BYTE> frame;
        if (i % 2) {
            frame.resize(length(random));
            for (BYTE& b : frame) b = static_cast<BYTE>(byte(random));
            if (frame.size() > 13 && i % 4 == 1) {
                frame[12] = 0x86;
                frame[13] = 0xDD;
            }
        } else {
            frame = base;
            frame.resize(length(random));
            for (int flips = 1 + i % 4; flips > 0 && !frame.empty(); --flips)
                frame[static_cast<size_t>(byte(random)) % frame.size()] = static_cast<BYTE>(byte(random));
        }
        PacketRecord record;
        if (NDIS::DecodeFrame(record, {frame.data(), frame.size()}, i % 3 == 0 ? 18u : 0u)) {
            ++decodedCount;
            ASSERT_EQ(record.length + (i % 3 == 0 ? 32u : 14u), frame.size());
        }
    }
    EXPECT_GT(decodedCount, 100000u);
}
