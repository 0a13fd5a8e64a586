#include <gtest/gtest.h>

#include <cstring>

#include "FakeAdapterSource.h"
#include "net/IPAddrConverter.h"

using Addr = IP::IPAddr;

namespace {

struct TextCase {
    int mode;
    const wchar_t* input;
    const wchar_t* canonical;  // nullptr: not an address
    USHORT family;
};

const TextCase kTextCases[] = {
    {0, L"127.0.0.1", L"127.0.0.1", AF_INET},
    {0, L"010.001.002.003", L"10.1.2.3", AF_INET},
    {0, L"1..2.3.4", L"1.2.3.4", AF_INET},
    {0, L"1.2.3.4.", L"1.2.3.4", AF_INET},
    {0, L"192.168.  1.  1", L"192.168.1.1", AF_INET},
    {1, L"192.168.  1.  1", L"192.168.1.1", AF_INET},
    {2, L"192.168.001.001", L"192.168.1.1", AF_INET},
    {0, L"255.255.255.255", L"255.255.255.255", AF_INET},
    {0, L"2001:db8::1", L"2001:db8::1", AF_INET6},
    {2, L"2001:0db8:0000:0000:0000:0000:0000:0001", L"2001:db8::1", AF_INET6},
    {1, L"2001: db8:   0:   0:   0:   0:   0:   1", L"2001:db8::1", AF_INET6},
    {0, L"FE80::ABCD", L"fe80::abcd", AF_INET6},
    {0, L"::1", L"::1", AF_INET6},
    {0, L"ff02:0:0:0:0:1:ff00:1", L"ff02::1:ff00:1", AF_INET6},
    // Not addresses.
    {0, L"0.0.0.0", nullptr, 0},
    {0, L"::", nullptr, 0},
    {0, L"1.2.3", nullptr, 0},
    {0, L"1.2.3.256", nullptr, 0},
    {0, L"1.2.3.4.5", nullptr, 0},
    {0, L"fe80::1%4", nullptr, 0},
    {0, L"2001: db8:   0:   0:   0:   0:   0:   1", nullptr, 0},
    {0, L"", nullptr, 0},
    {0, L"server01", nullptr, 0},
    {0, L"99999999999.1.1.1", nullptr, 0},
    // A part must be a plain decimal number: no sign, nothing after it.
    {0, L"1.2.3.4abc", nullptr, 0},
    {0, L"1.2.3.4/24", nullptr, 0},
    {0, L"1.2.3.+4", nullptr, 0},
    {0, L"1.2.3.-0", nullptr, 0},
};

}  // namespace

TEST(IPAddrConverter, ReadsTextFormsIntoCanonicalText) {
    for (const auto& c : kTextCases) {
        Addr a(c.input, c.mode);
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " text " << testing::PrintToString(std::wstring(c.input)));
        if (!c.canonical) {
            EXPECT_FALSE(a.valid);
            EXPECT_EQ(a.family, 0);
            EXPECT_EQ(a.text, L"");
            continue;
        }
        ASSERT_TRUE(a.valid);
        EXPECT_EQ(a.family, c.family);
        EXPECT_EQ(a.text, c.canonical);
        EXPECT_EQ(a.addr.si_family, c.family);
        EXPECT_EQ(a.localState, 0u);
        // The canonical text reads back to the same address.
        Addr again(a.text, 0);
        EXPECT_EQ(std::memcmp(&again.addr, &a.addr, sizeof(a.addr)), 0);
    }
}

TEST(IPAddrConverter, StoresIPv4InNetworkOrder) {
    Addr a(L"192.168.1.10", 0);
    const BYTE* b = reinterpret_cast<const BYTE*>(&a.addr.Ipv4.sin_addr);
    EXPECT_EQ(b[0], 192);
    EXPECT_EQ(b[3], 10);
    EXPECT_EQ(a.GetIPv4(), htonl(0xC0A8010A));
}

TEST(IPAddrConverter, BuildsFromSocketAddress) {
    SOCKADDR_INET sa{};
    sa.si_family = AF_INET;
    sa.Ipv4.sin_addr.S_un.S_addr = htonl(0x0A000001);
    Addr v4(sa);
    EXPECT_TRUE(v4.valid);
    EXPECT_EQ(v4.text, L"10.0.0.1");
    EXPECT_EQ(v4.family, AF_INET);

    Addr v6(TESTS::Sockaddr(L"2001:db8::5"));
    EXPECT_TRUE(v6.valid);
    EXPECT_EQ(v6.text, L"2001:db8::5");

    SOCKADDR_INET none{};
    Addr invalid(none);
    EXPECT_FALSE(invalid.valid);
    EXPECT_EQ(invalid.family, 0);
    EXPECT_EQ(invalid.text, L"");
}

TEST(IPAddrConverter, PaddedTextsSortAndReadBack) {
    Addr v4(L"192.168.1.1", 0);
    EXPECT_EQ(v4.ToPaddedText(0), L"192.168.1.1");
    EXPECT_EQ(v4.ToPaddedText(1), L"192.168.  1.  1");
    EXPECT_EQ(v4.ToPaddedText(2), L"192.168.001.001");
    Addr v6(L"2001:db8::1", 0);
    EXPECT_EQ(v6.ToPaddedText(2), L"2001:0db8:0000:0000:0000:0000:0000:0001");
    EXPECT_EQ(v6.ToPaddedText(1), L"2001: db8:   0:   0:   0:   0:   0:   1");
    for (int mode : {1, 2}) {
        EXPECT_EQ(Addr(v4.ToPaddedText(mode), mode).text, L"192.168.1.1");
        EXPECT_EQ(Addr(v6.ToPaddedText(mode), mode).text, L"2001:db8::1");
    }
    // Zero-padded texts sort like the addresses.
    EXPECT_LT(Addr(L"9.0.0.1", 0).ToPaddedText(2), Addr(L"10.0.0.1", 0).ToPaddedText(2));
    EXPECT_LT(Addr(L"2001:db8::ff", 0).ToPaddedText(2), Addr(L"2001:db8::1:0", 0).ToPaddedText(2));
    // An unknown mode gives the canonical text, never fill characters.
    EXPECT_EQ(v4.ToPaddedText(3), L"192.168.1.1");
}

TEST(IPAddrConverter, IPv4NumberForms) {
    Addr a(L"192.168.1.1", 0);
    EXPECT_EQ(a.ToDecimalText(), L"16885952");  // the stored bytes, not swapped
    EXPECT_EQ(a.ToHexText(false), L"c0a80101");
    EXPECT_EQ(a.ToBinaryText(true), L"11000000 10101000 00000001 00000001");
    EXPECT_EQ(a.ToBinaryText(false), L"11000000101010000000000100000001");
    Addr small(L"10.0.0.1", 0);
    EXPECT_EQ(small.ToHexText(false), L"a000001");
    EXPECT_EQ(small.ToHexText(true), L"0a000001");
    EXPECT_EQ(small.ToBinaryText(false), L"1010000000000000000000000001");
    EXPECT_EQ(small.ToBinaryText(true), L"00001010 00000000 00000000 00000001");
}

TEST(IPAddrConverter, IPv6NumberForms) {
    Addr one(L"::1", 0);
    EXPECT_EQ(one.ToIPv6DecimalText(false), L"1");
    EXPECT_EQ(one.ToIPv6HexText(false), L"1");
    EXPECT_EQ(one.ToIPv6HexText(true), L"0000 0000 0000 0000 0000 0000 0000 0001");
    EXPECT_EQ(one.ToIPv6BinaryText(false), L"0" + std::wstring(16 * 7 - 1, L'0') + L"1");
    Addr top(L"8000::", 0);
    EXPECT_EQ(top.ToIPv6DecimalText(true), L"170,141,183,460,469,231,731,687,303,715,884,105,728");
    EXPECT_EQ(top.ToIPv6DecimalText(false), L"170141183460469231731687303715884105728");
    EXPECT_EQ(top.text, L"8000::");
    Addr all(L"ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", 0);
    EXPECT_EQ(all.ToIPv6DecimalText(false), L"340282366920938463463374607431768211455");
    Addr doc(L"2001:db8::1", 0);
    EXPECT_EQ(doc.ToIPv6HexText(false), L"20010db8000000000000000000000001");
    EXPECT_EQ(doc.ToIPv6BinaryText(true),
              L"0010000000000001:0000110110111000:0000000000000000:0000000000000000:"
              L"0000000000000000:0000000000000000:0000000000000000:0000000000000001");
    EXPECT_EQ(doc.ToIPv6BinaryText(false).size(), 14u + 16 * 7);
    Addr grouping(L"::4d2", 0);  // 1234
    EXPECT_EQ(grouping.ToIPv6DecimalText(true), L"1,234");
    Addr three(L"::7b", 0);  // 123
    EXPECT_EQ(three.ToIPv6DecimalText(true), L"123");
    Addr leadingZeroGroup(L"::1:0:0:0", 0);
    EXPECT_EQ(leadingZeroGroup.ToIPv6HexText(false), L"1000000000000");
    // :: (as a socket address: the text form refuses it) is the number 0.
    SOCKADDR_INET zero{};
    zero.si_family = AF_INET6;
    Addr none(zero);
    EXPECT_EQ(none.ToIPv6DecimalText(true), L"0");
    EXPECT_EQ(none.ToIPv6HexText(false), L"0");
    EXPECT_EQ(none.ToIPv6BinaryText(false), L"0" + std::wstring(16 * 7, L'0'));
}

TEST(IPAddrConverter, ReverseLookupNames) {
    EXPECT_EQ(IP::MakeInAddrArpaName(Addr(L"192.168.1.10", 0).GetIPv4()), L"10.1.168.192.in-addr.arpa");
    EXPECT_EQ(IP::MakeIp6ArpaName(Addr(L"4321:0:1:2:3:4:567:89ab", 0).GetIPv6()),
              L"b.a.9.8.7.6.5.0.4.0.0.0.3.0.0.0.2.0.0.0.1.0.0.0.0.0.0.0.1.2.3.4.ip6.arpa");
    EXPECT_EQ(IP::MakeIp6ArpaName(Addr(L"::1", 0).GetIPv6()).size(), 72u);
    EXPECT_EQ(IP::IPv4ToText(htonl(0x7F000001)), L"127.0.0.1");
}

TEST(IPAddrConverter, FreeConversionsAndLoopbackTest) {
    SOCKADDR_INET sa;
    EXPECT_TRUE(IP::TextToSockaddr(AF_INET, sa, L"010.0.0.1"));
    std::wstring text = L"left over";
    EXPECT_TRUE(IP::SockaddrToText(text, sa));
    EXPECT_EQ(text, L"10.0.0.1");
    EXPECT_FALSE(IP::TextToSockaddr(AF_INET, sa, L"::1"));
    EXPECT_EQ(sa.si_family, 0);
    EXPECT_FALSE(IP::TextToSockaddr(AF_INET6, sa, L"10.0.0.1"));
    EXPECT_FALSE(IP::TextToSockaddr(5, sa, L"10.0.0.1"));
    sa.si_family = 5;
    EXPECT_FALSE(IP::SockaddrToText(text, sa));
    EXPECT_EQ(text, L"");

    struct {
        const wchar_t* text;
        USHORT family;
        bool loopback;
    } cases[] = {
        {L"127.0.0.1", AF_INET, true},   {L"127.255.0.9", AF_INET, true}, {L"128.0.0.1", AF_INET, false},
        {L"0.0.0.0", AF_INET, false},    {L"::1", AF_INET6, true},        {L"0::1", AF_INET6, true},
        {L"::2", AF_INET6, false},       {L"::1", AF_INET, false},        {L"127.0.0.1", AF_INET6, false},
        {L"localhost", AF_INET, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IP::IsLoopbackText(c.text, c.family), c.loopback) << testing::PrintToString(std::wstring(c.text));
    EXPECT_EQ(IP::PadString(1), L" ");
    EXPECT_EQ(IP::PadString(2), L"0");
    EXPECT_EQ(IP::PadString(0), L"");
}

TEST(IPAddrConverter, LocalAddressTestReadsAdaptersOnceAndCaches) {
    auto fake = std::make_shared<TESTS::FakeAdapterSource>();
    fake->adapters = {TESTS::Adapter({L"10.0.0.5", L"fe80::5"}), TESTS::Adapter({L"192.168.7.2"})};
    TESTS::ScopedAdapterSource scoped(fake);

    Addr local(L"192.168.7.2", 0);
    EXPECT_TRUE(local.IsLocalAddress());
    EXPECT_TRUE(local.IsLocalAddress());
    EXPECT_EQ(local.localState, 1u);
    EXPECT_EQ(fake->adapterReads, 1);

    Addr v6(L"fe80::5", 0);
    EXPECT_TRUE(v6.IsLocalAddress());
    Addr other(L"10.0.0.6", 0);
    EXPECT_FALSE(other.IsLocalAddress());
    EXPECT_EQ(other.localState, 2u);

    fake->adapterError = ERROR_NOT_ENOUGH_MEMORY;
    Addr unread(L"10.0.0.5", 0);
    EXPECT_FALSE(unread.IsLocalAddress());
    EXPECT_EQ(unread.localState, 2u);
}
