// The search front: which modes the factory builds, the settings block and
// the scopes of a ping search.

#include <gtest/gtest.h>
#include <ws2tcpip.h>

#include "FakeAdapterSource.h"
#include "TestSupport.h"
#include "net/IPAddrConverter.h"
#include "net/KnownIPv6Addrs.h"
#include "search/PingSearchSettings.h"
#include "search/Search.h"
#include "settings/SelConf.h"
#include "settings/ValueTree.h"

namespace {

// A configuration from settings-file lines.
std::unique_ptr<SelConf> Conf(const std::string& lines) {
    TESTS::TempDir dir;
    return std::make_unique<SelConf>(LoadIniAsObjectVar(dir.Write(L"s.ini", lines)));
}

uint32_t V4(const char* text) {
    in_addr a{};
    inet_pton(AF_INET, text, &a);
    return a.S_un.S_addr;
}

std::wstring Text6(const in6_addr& a) {
    wchar_t text[64] = {};
    InetNtopW(AF_INET6, &a, text, 64);
    return text;
}

}  // namespace

TEST(CreateSearch, BuildsTheConfiguredModeAndNoneWithATraceLineForANumberOutsideTheThree) {
    TESTS::TraceCapture trace;
    for (int type : {3, -1}) {
        auto conf = Conf("[Corvale]\r\nFindType=" + std::to_string(type) + "\r\n");
        EXPECT_EQ(CreateSearch(*conf), nullptr) << type;
    }
    EXPECT_NE(trace.Text().find(L"FindType=3"), std::wstring::npos);

    auto conf = Conf("[Corvale]\r\nFindType=1\r\nAddResult=1\r\n[IpSearch]\r\nIPTYPE=1\r\n");
    auto search = CreateSearch(*conf);
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->GetSearchType(), 1);
    EXPECT_EQ(search->GetIpType(), 1);
    EXPECT_TRUE(search->IsAddResult());
}

TEST(PingSearch, TheSettingsBlockTakesTheValuesAndTheRangesOfTheChosenFamily) {
    auto conf = Conf(
        "[Corvale]\r\nFindType=1\r\nThreadMax=300\r\nAddResult=1\r\nOverwriteResult=0\r\nHostInfoTimeOut=700\r\n"
        "[IpSearch]\r\nIPTYPE=0\r\nPingTimeOut=250\r\nPingTTL=64\r\nPingInterval=0\r\nArp=1\r\nPings=0\r\nDNS=0\r\n"
        "EchoRequest=1\r\n[SearchRange]\r\nRngeIpv4_1=0,127.0.0.1-127.0.0.254\r\nRngeIpv4_2=1,127.0.0.9\r\n"
        "RngeIpv6_1=0,::1\r\n");
    const PingSearchSettings s = MakePingSearchSettings(*conf);
    EXPECT_EQ(s.threadMax, 300);
    EXPECT_EQ(s.pingTimeOut, 250u);
    EXPECT_EQ(s.pingTTL, 64u);
    EXPECT_EQ(s.pingInterval, 0u);
    EXPECT_EQ(s.hostInfoTimeOut, 700);
    EXPECT_TRUE(s.arp);
    EXPECT_FALSE(s.pings);
    EXPECT_FALSE(s.dns);
    EXPECT_TRUE(s.echoRequest);
    EXPECT_FALSE(s.echoReply);
    EXPECT_TRUE(s.addResult);
    EXPECT_FALSE(s.overwrite);  // needs both AddResult and OverwriteResult
    EXPECT_EQ(s.ipType, 0);
    const PingRangeList expected = {{0u, L"127.0.0.1-127.0.0.254"}, {1u, L"127.0.0.9"}};
    EXPECT_EQ(s.ranges, expected);

    // Without ranges of the family: the local network of that family.
    auto bare = Conf("[Corvale]\r\nFindType=1\r\n[SearchRange]\r\nRngeIpv6_1=0,::1\r\n");
    const PingSearchSettings local = MakePingSearchSettings(*bare);
    const std::wstring network = GetLocalNetworkText(IPTYPE_IPV4);
    if (network.empty()) {
        EXPECT_TRUE(local.ranges.empty());
    } else {
        EXPECT_EQ(local.ranges, (PingRangeList{{0u, network}}));
    }
}

TEST(PingSearch, TheIPv4ScopeIsHalfOpenInNetworkOrderAndWrapsAtTheTop) {
    const auto scope = PingScopeV4({{0u, L"127.0.0.1-127.0.0.254"},
                                    {1u, L"127.0.0.10-127.0.0.19"},
                                    {1u, L"127.0.0.100"},
                                    {7u, L"127.0.0.200"}});  // other kinds take no part
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {
        {V4("127.0.0.1"), V4("127.0.0.10")}, {V4("127.0.0.20"), V4("127.0.0.100")},
        {V4("127.0.0.101"), V4("127.0.0.255")}};
    EXPECT_EQ(scope, expected);

    const auto top = PingScopeV4({{0u, L"255.255.255.250-255.255.255.255"}});
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].first, V4("255.255.255.250"));
    EXPECT_EQ(top[0].second, 0u);

    // Search ranges that do not meet leave nothing.
    EXPECT_TRUE(PingScopeV4({{0u, L"127.0.0.1-127.0.0.5"}, {0u, L"127.0.1.1-127.0.1.5"}}).empty());
}

TEST(PingSearch, TheIPv6ScopeHoldsOnlyKnownAddresses) {
    TESTS::FakeAdapterSource fake, empty;
    fake.adapters = {TESTS::Adapter({L"2001:db8::5", L"2001:db8::7"})};
    fake.neighbourRows = {TESTS::Neighbour(L"2001:db8::40")};
    IP::KnownIPv6Addrs::Build(fake);
    const auto scope = PingScopeV6({{0u, L"2001:db8::/64"}, {1u, L"2001:db8::6-2001:db8::30"}});
    IP::KnownIPv6Addrs::Build(empty);
    ASSERT_EQ(scope.size(), 2u);
    std::vector<std::wstring> first, second;
    for (const auto& a : scope[0]) first.push_back(Text6(a));
    for (const auto& a : scope[1]) second.push_back(Text6(a));
    EXPECT_EQ(first, std::vector<std::wstring>{L"2001:db8::5"});
    EXPECT_EQ(second, std::vector<std::wstring>{L"2001:db8::40"});

    // A range without known addresses gives an empty set for it.
    const auto none = PingScopeV6({{0u, L"2001:db8:1::/64"}});
    ASSERT_EQ(none.size(), 1u);
    EXPECT_TRUE(none[0].empty());
}
