#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeAdapterSource.h"
#include "net/AddrRange.h"
#include "net/IPAddrConverter.h"

namespace {

std::vector<std::wstring> Texts(const std::vector<SOCKADDR_INET>& addrs) {
    std::vector<std::wstring> out;
    for (const auto& a : addrs) out.push_back(IP::IPAddr(a).text);
    return out;
}

ULONG V4(const wchar_t* text) { return IP::IPAddr(text, 0).GetIPv4(); }
IN6_ADDR V6(const wchar_t* text) { return IP::IPAddr(text, 0).GetIPv6(); }
std::wstring Text6(const IN6_ADDR& a) {
    SOCKADDR_INET sa{};
    sa.si_family = AF_INET6;
    sa.Ipv6.sin6_addr = a;
    return IP::IPAddr(sa).text;
}

struct RangeCase {
    USHORT family;
    const wchar_t* text;
    int code;
    std::vector<std::wstring> ends;
};

}  // namespace

TEST(AddrRange, ParsesPrefixFromToAndSingleForms) {
    const RangeCase cases[] = {
        {AF_INET, L"192.168.1.0/24", 0, {L"192.168.1.0", L"192.168.1.255"}},
        {AF_INET, L"192.168.1.77/24", 0, {L"192.168.1.0", L"192.168.1.255"}},
        {AF_INET, L"172.16.5.4/12", 0, {L"172.16.0.0", L"172.31.255.255"}},
        {AF_INET, L"192.168.1.7/32", 0, {L"192.168.1.7"}},
        {AF_INET, L"10.0.0.1/0", 1, {}},
        {AF_INET, L"10.0.0.1/33", 1, {}},
        // Too many digits for a 32-bit number: a bad prefix, not an exception.
        {AF_INET, L"10.0.0.1/99999999999", 1, {}},
        {AF_INET, L"10.0.0.1/x", 2, {}},
        {AF_INET, L"10.0.0.1/-1", 2, {}},
        {AF_INET, L"10.0.0.1/", 2, {}},
        {AF_INET, L"/24", 2, {}},
        {AF_INET, L"10.0.0.1/24/8", 2, {}},
        {AF_INET, L"2001:db8::/24", 2, {}},
        {AF_INET, L"2001:db8::/64", 1, {}},  // the prefix is checked first
        {AF_INET, L"10.0.0.1-10.0.0.5", 0, {L"10.0.0.1", L"10.0.0.5"}},
        {AF_INET, L"10.0.0.250-10.0.1.5", 0, {L"10.0.0.250", L"10.0.1.5"}},
        {AF_INET, L"10.0.1.5-10.0.0.250", 3, {}},
        {AF_INET, L"10.0.0.5-10.0.0.1", 3, {}},
        {AF_INET, L"10.0.0.5-10.0.0.5", 3, {}},
        {AF_INET, L"10.0.0.1-10.0.0.5-10.0.0.9", 2, {}},
        {AF_INET, L"10.0.0.1-", 2, {}},
        {AF_INET, L"10.0.0.1-::1", 2, {}},
        {AF_INET, L"010.000.000.009", 0, {L"10.0.0.9"}},
        {AF_INET, L"::1", 2, {}},
        {AF_INET, L"", 2, {}},
        {AF_INET6, L"2001:db8::/126", 0, {L"2001:db8::", L"2001:db8::3"}},
        {AF_INET6, L"2001:db8::1:2/121", 0, {L"2001:db8::1:0", L"2001:db8::1:7f"}},
        {AF_INET6, L"2001:db8:1:2::9/64", 0, {L"2001:db8:1:2::", L"2001:db8:1:2:ffff:ffff:ffff:ffff"}},
        {AF_INET6, L"2001:db8::1/128", 0, {L"2001:db8::1"}},
        {AF_INET6, L"2001:db8::/129", 1, {}},
        {AF_INET6, L"2001:db8::1-2001:db8::1:0", 0, {L"2001:db8::1", L"2001:db8::1:0"}},
        {AF_INET6, L"fe80::2-fe80::1", 3, {}},
        {AF_INET6, L"10.0.0.1", 2, {}},
        {AF_INET6, L"10.0.0.0/8", 2, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
        std::vector<SOCKADDR_INET> out(3, TESTS::Sockaddr(L"1.1.1.1"));
        EXPECT_EQ(IP::ParseAddrRange(c.family, c.text, out), c.code);
        EXPECT_EQ(Texts(out), c.ends);
    }
}

TEST(AddrRange, MasksFromPrefixLengths) {
    struct {
        USHORT family;
        int prefix;
        const wchar_t* mask;  // nullptr: refused
    } cases[] = {
        {AF_INET, 24, L"255.255.255.0"},   {AF_INET, 1, L"128.0.0.0"},       {AF_INET, 19, L"255.255.224.0"},
        {AF_INET, 32, L"255.255.255.255"}, {AF_INET, 0, nullptr},            {AF_INET, 33, nullptr},
        {AF_INET6, 64, L"ffff:ffff:ffff:ffff::"}, {AF_INET6, 1, L"8000::"},
        {AF_INET6, 127, L"ffff:ffff:ffff:ffff:ffff:ffff:ffff:fffe"},       {AF_INET6, 129, nullptr},
        {5, 8, nullptr},
    };
    for (const auto& c : cases) {
        SOCKADDR_INET mask;
        bool ok = IP::PrefixToMask(c.prefix, c.family, mask);
        EXPECT_EQ(ok, c.mask != nullptr) << c.prefix;
        if (ok) {
            EXPECT_EQ(IP::IPAddr(mask).text, c.mask);
        }
    }
    SOCKADDR_INET net;
    ASSERT_TRUE(IP::MaskAddress(8, AF_INET, TESTS::Sockaddr(L"10.1.2.3"), net));
    EXPECT_EQ(IP::IPAddr(net).text, L"10.0.0.0");
    ASSERT_TRUE(IP::MaskAddress(36, AF_INET6, TESTS::Sockaddr(L"2001:db8:abcd::1"), net));
    EXPECT_EQ(IP::IPAddr(net).text, L"2001:db8:a000::");
    EXPECT_FALSE(IP::MaskAddress(8, 5, TESTS::Sockaddr(L"10.1.2.3"), net));
}

TEST(AddrRange, IPv4ArithmeticWorksInHostOrder) {
    EXPECT_EQ(IP::CompareIPv4(V4(L"10.0.0.2"), V4(L"10.0.1.1")), -1);
    EXPECT_EQ(IP::CompareIPv4(V4(L"255.0.0.0"), V4(L"1.255.255.255")), 1);
    EXPECT_EQ(IP::CompareIPv4(V4(L"10.0.0.2"), V4(L"10.0.0.2")), 0);
    EXPECT_EQ(ntohl(IP::IPv4Diff(V4(L"10.0.1.0"), V4(L"10.0.0.255"))), 1u);
    EXPECT_EQ(ntohl(IP::IPv4Diff(0, V4(L"255.255.255.255"))), 1u);  // wraps

    const IP::IPv4Range range{V4(L"10.0.0.0"), V4(L"10.0.1.0")};
    EXPECT_TRUE(range.Contains(V4(L"10.0.0.0")));
    EXPECT_TRUE(range.Contains(V4(L"10.0.0.255")));
    EXPECT_FALSE(range.Contains(V4(L"10.0.1.0")));
    EXPECT_FALSE(range.Contains(V4(L"9.255.255.255")));
    // A range up to 255.255.255.255 ends at 0.0.0.0.
    const IP::IPv4Range top{V4(L"255.255.255.0"), 0};
    EXPECT_TRUE(top.Contains(V4(L"255.255.255.255")));
    EXPECT_TRUE(top.Contains(V4(L"255.255.255.0")));
    EXPECT_FALSE(top.Contains(V4(L"255.255.254.255")));
}

TEST(AddrRange, IPv6StepsCarryAndWrap) {
    EXPECT_EQ(Text6(IP::NextIPv6(V6(L"2001:db8::ffff"))), L"2001:db8::1:0");
    EXPECT_EQ(Text6(IP::PrevIPv6(V6(L"2001:db8::1:0"))), L"2001:db8::ffff");
    EXPECT_EQ(Text6(IP::NextIPv6(V6(L"2001:db8:ffff:ffff:ffff:ffff:ffff:ffff"))), L"2001:db9::");
    EXPECT_EQ(Text6(IP::PrevIPv6(V6(L"2001:db9::"))), L"2001:db8:ffff:ffff:ffff:ffff:ffff:ffff");
    IN6_ADDR top = V6(L"ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff");
    IP::_inc_in6(top);
    EXPECT_EQ(Text6(top), L"::");
    IP::_dec_in6(top);
    EXPECT_EQ(Text6(top), L"ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff");

    IP::IPv6AddrSet set{V6(L"2001:db8::20"), V6(L"2001:db8::10")};
    EXPECT_TRUE(set.Contains(V6(L"2001:db8::10")));
    EXPECT_TRUE(set.Contains(V6(L"2001:db8::15")));
    EXPECT_TRUE(set.Contains(V6(L"2001:db8::20")));
    EXPECT_FALSE(set.Contains(V6(L"2001:db8::21")));
    EXPECT_FALSE(set.Contains(V6(L"2001:db7::15")));
    EXPECT_FALSE(IP::IPv6AddrSet{}.Contains(V6(L"::1")));
}
