#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture/PacketRecordFilter.h"
#include "net/IPAddrConverter.h"

namespace {

ULONG V4(const wchar_t* text) {
    SOCKADDR_INET sa{};
    InetPtonW(AF_INET, text, &sa.Ipv4.sin_addr);
    return sa.Ipv4.sin_addr.S_un.S_addr;
}
IN6_ADDR V6(const wchar_t* text) {
    IN6_ADDR a{};
    InetPtonW(AF_INET6, text, &a);
    return a;
}
// [first, last] as a range with its end one past the last.
IP::IPv4Range Range(const wchar_t* first, const wchar_t* last) { return {V4(first), htonl(ntohl(V4(last)) + 1)}; }

PacketRecord V4Record(const wchar_t* from, const wchar_t* to, uint32_t protocol, uint16_t fromPort, uint16_t toPort,
                      uint32_t length) {
    PacketRecord r;
    r.sourceAddr.si_family = r.destinationAddr.si_family = AF_INET;
    r.sourceAddr.Ipv4.sin_addr.S_un.S_addr = V4(from);
    r.destinationAddr.Ipv4.sin_addr.S_un.S_addr = V4(to);
    r.protocol = protocol;
    r.sourcePortValue = fromPort;
    r.destinationPortValue = toPort;
    r.length = length;
    return r;
}

PacketCaptureSettings Open() {
    PacketCaptureSettings s;
    s.protocols = {-1, 0, 1, 6, 17};
    s.sourceV4 = s.destinationV4 = {Range(L"0.0.0.0", L"255.255.255.255")};
    s.sourcePorts = s.destinationPorts = {{0, 65536}};
    s.lengths = {{1, 65536}};
    return s;
}

}  // namespace

TEST(PacketRecordFilter, RangesAtTheirEdges) {
    PacketCaptureSettings s = Open();
    // Unsorted and overlapping, as a hand-made list may be; one ends at the top.
    s.sourceV4 = {Range(L"10.0.0.50", L"10.0.0.60"), Range(L"10.0.0.0", L"10.0.0.100"),
                  Range(L"255.255.255.0", L"255.255.255.255"), {V4(L"10.0.0.200"), V4(L"10.0.0.200")}};
    s.destinationPorts = {{80, 81}, {1000, 1000}};
    s.lengths = {{1, 1501}};
    const PacketRecordFilter f(s);
    struct Case {
        PacketRecord r;
        bool passes;
    };
    const Case cases[] = {
        {V4Record(L"10.0.0.0", L"1.1.1.1", 6, 1, 80, 40), true},
        {V4Record(L"10.0.0.70", L"1.1.1.1", 6, 1, 80, 40), true},
        {V4Record(L"10.0.0.100", L"1.1.1.1", 6, 1, 80, 40), true},
        {V4Record(L"10.0.0.101", L"1.1.1.1", 6, 1, 80, 40), false},
        {V4Record(L"10.0.0.200", L"1.1.1.1", 6, 1, 80, 40), false},  // an empty range
        {V4Record(L"255.255.255.255", L"1.1.1.1", 6, 1, 80, 40), true},
        {V4Record(L"9.255.255.255", L"1.1.1.1", 6, 1, 80, 40), false},
        {V4Record(L"10.0.0.1", L"1.1.1.1", 6, 1, 79, 40), false},
        {V4Record(L"10.0.0.1", L"1.1.1.1", 6, 1, 81, 40), false},
        {V4Record(L"10.0.0.1", L"1.1.1.1", 6, 1, 1000, 40), false},
        {V4Record(L"10.0.0.1", L"1.1.1.1", 6, 1, 80, 1500), true},
        {V4Record(L"10.0.0.1", L"1.1.1.1", 6, 1, 80, 1501), false},
        {V4Record(L"10.0.0.1", L"1.1.1.1", 6, 1, 80, 0), false},
        // Numbers without a name count as -1, whatever their size.
        {V4Record(L"10.0.0.1", L"1.1.1.1", 47, 1, 80, 40), true},
        {V4Record(L"10.0.0.1", L"1.1.1.1", 300, 1, 80, 40), true},
        {V4Record(L"10.0.0.1", L"1.1.1.1", 2, 1, 80, 40), false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(f.Passes(cases[i].r), cases[i].passes) << i;

    s.lengths = {{1, 65536}};
    EXPECT_FALSE(PacketRecordFilter(s).Passes(V4Record(L"10.0.0.1", L"1.1.1.1", 6, 1, 80, 65536)));
    EXPECT_TRUE(PacketRecordFilter(s).Passes(V4Record(L"10.0.0.1", L"1.1.1.1", 6, 1, 80, 65535)));
}

TEST(PacketRecordFilter, ExcludedProtocolsAndEmptyLists) {
    PacketCaptureSettings s = Open();
    s.protocols = {1, 2};
    s.excludeProtocols = true;
    EXPECT_TRUE(PacketRecordFilter(s).Passes(V4Record(L"1.1.1.1", L"1.1.1.2", 6, 1, 2, 40)));
    EXPECT_TRUE(PacketRecordFilter(s).Passes(V4Record(L"1.1.1.1", L"1.1.1.2", 47, 1, 2, 40)));
    EXPECT_FALSE(PacketRecordFilter(s).Passes(V4Record(L"1.1.1.1", L"1.1.1.2", 1, 1, 2, 40)));

    for (auto empty : {&PacketCaptureSettings::sourceV4, &PacketCaptureSettings::destinationV4}) {
        PacketCaptureSettings e = Open();
        (e.*empty).clear();
        EXPECT_FALSE(PacketRecordFilter(e).Passes(V4Record(L"1.1.1.1", L"1.1.1.2", 6, 1, 2, 40)));
    }
    PacketCaptureSettings e = Open();
    e.lengths.clear();
    EXPECT_FALSE(PacketRecordFilter(e).Passes(V4Record(L"1.1.1.1", L"1.1.1.2", 6, 1, 2, 40)));
}

TEST(PacketRecordFilter, IPv6CapturesByMethod) {
    PacketCaptureSettings s;
    s.ipVersion = 1;
    s.captureMethod = 1;
    s.protocols = {58};
    s.sourceV6 = {IP::IPv6AddrSet{V6(L"fe80::"), V6(L"fe80::ffff")}};
    s.destinationV6 = {IP::IPv6AddrSet{V6(L"ff02::1"), V6(L"ff02::2")}};
    s.sourcePorts = s.destinationPorts = {{0, 65536}};
    s.lengths = {{1, 65536}};
    PacketRecord r;
    r.sourceAddr.si_family = r.destinationAddr.si_family = AF_INET6;
    r.sourceAddr.Ipv6.sin6_addr = V6(L"fe80::1");
    r.destinationAddr.Ipv6.sin6_addr = V6(L"ff02::2");
    r.protocol = 58;
    r.length = 72;
    EXPECT_TRUE(PacketRecordFilter(s).Passes(r));
    r.destinationAddr.Ipv6.sin6_addr = V6(L"ff02::3");
    EXPECT_FALSE(PacketRecordFilter(s).Passes(r));
    // Through the raw socket only the length counts.
    s.captureMethod = 0;
    r.protocol = 0;
    EXPECT_TRUE(PacketRecordFilter(s).Passes(r));
    s.lengths = {{100, 200}};
    EXPECT_FALSE(PacketRecordFilter(s).Passes(r));
}
