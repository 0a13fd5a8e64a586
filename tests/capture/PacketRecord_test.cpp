#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "PacketBytes.h"
#include "capture/PacketDecoder.h"
#include "capture/PacketRecord.h"

namespace {

// A record as the IPv4 stream writes one for TCP.
PacketRecord Tcp() {
    PacketRecord r;
    r.time = L"12:34:56:789";
    r.source = L"192.168.0.2";
    r.destination = L"192.168.0.1";
    r.sourcePort = L"1025";
    r.destinationPort = L"80";
    r.protocolName = L"TCP";
    r.length = 2;
    r.hexDump = L"45 00 ";
    return r;
}

struct ValidCase {
    const char* what;
    std::function<void(PacketRecord&)> change;
    bool valid;
};

}  // namespace

TEST(PacketRecord, IsValidForATableOfRecords) {
    const std::vector<ValidCase> cases = {
        {"as written for TCP", [](PacketRecord&) {}, true},
        // What the IPv6 raw-socket stream writes.
        {"all columns -",
         [](PacketRecord& r) { r.source = r.destination = r.sourcePort = r.destinationPort = r.protocolName = L"-"; },
         true},
        {"IPv6 addresses", [](PacketRecord& r) { r.source = L"fe80::1", r.destination = L"2001:db8::2"; }, true},
        {"IPv4 source, IPv6 destination", [](PacketRecord& r) { r.destination = L"2001:db8::2"; }, false},
        {"- source, address destination", [](PacketRecord& r) { r.source = L"-"; }, false},
        {"address source, - destination", [](PacketRecord& r) { r.destination = L"-"; }, false},
        {"no address at all", [](PacketRecord& r) { r.source = L"somewhere"; }, false},
        {"both - with a port", [](PacketRecord& r) { r.source = r.destination = r.protocolName = r.destinationPort = L"-"; }, false},
        {"length 0", [](PacketRecord& r) { r.length = 0; }, false},
        {"length 65535", [](PacketRecord& r) { r.length = 65535; }, true},
        {"length 65536", [](PacketRecord& r) { r.length = 65536; }, false},
        {"empty hex dump", [](PacketRecord& r) { r.hexDump.clear(); }, false},
        {"lower-case hex dump", [](PacketRecord& r) { r.hexDump = L"4a 00 "; }, false},
        {"time 24:00:00:000", [](PacketRecord& r) { r.time = L"24:00:00:000"; }, true},
        {"one-digit hour", [](PacketRecord& r) { r.time = L"3:04:05:006"; }, false},
        {"minute 60", [](PacketRecord& r) { r.time = L"12:60:00:000"; }, false},
        {"time with more after it", [](PacketRecord& r) { r.time = L"12:34:56:7890"; }, false},
        {"unknown protocol name", [](PacketRecord& r) { r.protocolName = L"GRE"; }, false},
        {"protocol name その他", [](PacketRecord& r) { r.protocolName = L"その他"; }, true},
        {"port 65535", [](PacketRecord& r) { r.sourcePort = L"65535"; }, true},
        {"port 65536", [](PacketRecord& r) { r.sourcePort = L"65536"; }, false},
        {"port with a sign", [](PacketRecord& r) { r.destinationPort = L"+80"; }, false},
        // Written by the streams, and so read back from a saved list:
        // ports "-" beside addresses (ICMP, later fragments), "-" for a
        // number without a name (IPv4 raw socket), "" for one (NDIS), and
        // the unspecified addresses.
        {"ICMP ports -", [](PacketRecord& r) { r.sourcePort = r.destinationPort = L"-", r.protocolName = L"ICMP"; }, true},
        {"unnamed protocol -", [](PacketRecord& r) { r.sourcePort = r.destinationPort = r.protocolName = L"-"; }, true},
        {"unnamed protocol empty", [](PacketRecord& r) { r.sourcePort = r.destinationPort = L"-", r.protocolName = L""; }, true},
        {"from 0.0.0.0", [](PacketRecord& r) { r.source = L"0.0.0.0", r.destination = L"255.255.255.255"; }, true},
        {"from ::", [](PacketRecord& r) { r.source = L"::", r.destination = L"ff02::1:2"; }, true},
        // Digits of other scripts and overlong numbers fail their line.
        {"full-width port", [](PacketRecord& r) { r.sourcePort = L"８０"; }, false},
        {"port of 30 digits", [](PacketRecord& r) { r.sourcePort = std::wstring(30, L'9'); }, false},
        {"port of zeros", [](PacketRecord& r) { r.sourcePort = std::wstring(30, L'0'); }, true},
    };
    for (const auto& c : cases) {
        PacketRecord r = Tcp();
        c.change(r);
        EXPECT_EQ(r.IsValid(), c.valid) << c.what;
    }
}

TEST(PacketRecord, DigitsAndDecimalReads) {
    EXPECT_TRUE(IsDigitsOnly(L""));
    EXPECT_TRUE(IsDigitsOnly(L"0123456789"));
    EXPECT_TRUE(IsDigitsOnly(L"０１９"));
    EXPECT_FALSE(IsDigitsOnly(L"12a"));
    EXPECT_FALSE(IsDigitsOnly(L"-1"));
    EXPECT_FALSE(IsDigitsOnly(L" 1"));

    uint32_t v = 7;
    EXPECT_TRUE(ReadDecimal(L"65535", v));
    EXPECT_EQ(v, 65535u);
    EXPECT_TRUE(ReadDecimal(L"4294967295", v));
    EXPECT_EQ(v, 4294967295u);
    EXPECT_TRUE(ReadDecimal(L"4294967296", v));
    EXPECT_EQ(v, 4294967295u);
    EXPECT_TRUE(ReadDecimal(std::wstring(400, L'9'), v));
    EXPECT_EQ(v, 4294967295u);
    EXPECT_FALSE(ReadDecimal(L"", v));
    EXPECT_FALSE(ReadDecimal(L"８０", v));
    EXPECT_FALSE(ReadDecimal(L"1 ", v));
}

TEST(PacketRecord, StartsEmptyAndCopiesWhole) {
    PacketRecord empty;
    EXPECT_EQ(empty.number, 0u);
    EXPECT_EQ(empty.length, 0u);
    EXPECT_EQ(empty.protocol, 0u);
    EXPECT_TRUE(empty.time.empty() && empty.source.empty() && empty.hexDump.empty());
    EXPECT_EQ(empty.sourceAddr.si_family, 0);
    EXPECT_EQ(empty.destinationAddr.Ipv4.sin_addr.S_un.S_addr, 0u);

    TESTS::IPv4Packet p;
    p.sourcePort = 53;
    PacketRecord r;
    CAPTURE::DecodeIPv4Packet(r, p.Bytes());
    r.number = 9;
    PacketRecord copy = r;
    copy = copy;
    EXPECT_EQ(copy.number, 9u);
    EXPECT_EQ(copy.hexDump, r.hexDump);
    EXPECT_EQ(copy.sourcePort, L"53");
    EXPECT_EQ(copy.sourcePortValue, 53);
    EXPECT_EQ(memcmp(&copy.sourceAddr, &r.sourceAddr, sizeof(SOCKADDR_INET)), 0);
}

// A million packets, random and mutated from real ones, through both
// decoders and the check: nothing may crash, and what the IPv4 decoder
// makes of a packet with a dump is a record the list accepts back.
TEST(PacketRecord, MillionRandomAndMutatedPackets) {
    std::mt19937 random(20261213);
    std::vector<std::vector<BYTE>> seeds;
    for (BYTE protocol : {1, 6, 17, 47, 58, 200}) {
        TESTS::IPv4Packet p;
        p.protocol = protocol;
        p.sourcePort = 1234;
        p.destinationPort = 80;
        p.length = 60;
        seeds.push_back(p.Bytes());
    }
    std::vector<BYTE> bytes;
    PacketRecord r;
    SYSTEMTIME now{};
    GetLocalTime(&now);
    size_t accepted = 0;
    for (int i = 0; i < 1000000; ++i) {
        if (i % 2) {
            bytes.resize(random() % 1025);
            for (auto& b : bytes) b = static_cast<BYTE>(random());
        } else {
            bytes = seeds[i / 2 % seeds.size()];
            bytes.resize(random() % 80);
            for (int flips = random() % 6; flips > 0 && !bytes.empty(); --flips)
                bytes[random() % bytes.size()] = static_cast<BYTE>(random());
        }
        r = PacketRecord();
        CAPTURE::DecodeCommon(r, bytes, now);
        if (i % 3 == 0) {
            CAPTURE::DecodeIPv6RawColumns(r);
        } else {
            CAPTURE::DecodeIPv4Columns(r, bytes);
        }
        const bool valid = r.IsValid();
        if (!bytes.empty()) {
            ASSERT_TRUE(valid) << i;
            ++accepted;
        } else {
            ASSERT_FALSE(valid);
        }
        // Mutated texts: the check may refuse them but must not fail.
        if (i % 7 == 0 && !r.sourcePort.empty()) {
            r.sourcePort[random() % r.sourcePort.size()] = static_cast<wchar_t>(random() % 0x10000);
            r.source.resize(random() % (r.source.size() + 1));
            r.time[random() % r.time.size()] = static_cast<wchar_t>(random() % 0x100);
            (void)r.IsValid();
        }
    }
    EXPECT_GT(accepted, 900000u);
}
