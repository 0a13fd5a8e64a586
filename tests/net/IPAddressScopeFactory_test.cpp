#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FakeAdapterSource.h"
#include "net/IPAddressScopeFactory.h"
#include "net/KnownIPv6Addrs.h"

namespace {

ULONG V4(const wchar_t* text) { return IP::IPAddr(text, 0).GetIPv4(); }
IN6_ADDR V6(const wchar_t* text) { return IP::IPAddr(text, 0).GetIPv6(); }
std::wstring Text4(ULONG a) { return IP::IPv4ToText(a); }
std::wstring Text6(const IN6_ADDR& a) {
    SOCKADDR_INET sa{};
    sa.si_family = AF_INET6;
    sa.Ipv6.sin6_addr = a;
    return IP::IPAddr(sa).text;
}

// The ranges as "first..end" texts, end exclusive.
std::vector<std::wstring> Ranges(const IP::IPAddressScopeFactory<AF_INET>& f) {
    std::vector<std::wstring> out;
    for (const auto& r : f.GetRangeVec()) out.push_back(Text4(r.start) + L".." + Text4(r.end));
    return out;
}

std::vector<std::wstring> Members(const IP::IPv6AddrSet& set) {
    std::vector<std::wstring> out;
    for (const auto& a : set) out.push_back(Text6(a));
    return out;
}

struct ScopeCase {
    const char* name;
    std::vector<std::wstring> scopes;
    std::vector<std::wstring> exclusions;
    std::vector<std::wstring> ranges;
    UINT count;
};

}  // namespace

TEST(IPv4Scope, SearchRangesMinusExclusions) {
    const ScopeCase cases[] = {
        {"overlapping exclusions",
         {L"10.0.0.0/24"},
         {L"10.0.0.10-10.0.0.20", L"10.0.0.15-10.0.0.30"},
         {L"10.0.0.0..10.0.0.10", L"10.0.0.31..10.0.1.0"},
         235},
        {"touching exclusions join",
         {L"10.0.0.0/24"},
         {L"10.0.0.250-10.0.0.255", L"10.0.0.10-10.0.0.19", L"10.0.0.0-10.0.0.9"},
         {L"10.0.0.20..10.0.0.250"},
         230},
        {"search ranges narrow each other",
         {L"10.0.0.0/24", L"10.0.0.128-10.0.1.5"},
         {},
         {L"10.0.0.128..10.0.1.0"},
         128},
        {"search ranges that do not meet", {L"10.0.0.0/24", L"10.0.1.0/24"}, {}, {}, 0},
        {"across an octet",
         {L"10.0.0.250-10.0.1.5"},
         {L"10.0.1.0"},
         {L"10.0.0.250..10.0.1.0", L"10.0.1.1..10.0.1.6"},
         11},
        {"up to the last address", {L"255.255.255.0/24"}, {}, {L"255.255.255.0..0.0.0.0"}, 256},
        {"last address excluded",
         {L"255.255.255.0/24"},
         {L"255.255.255.255"},
         {L"255.255.255.0..255.255.255.255"},
         255},
        {"everything excluded", {L"10.0.0.0/24"}, {L"10.0.0.0/16"}, {}, 0},
        {"a /16", {L"172.16.0.0/16"}, {}, {L"172.16.0.0..172.17.0.0"}, 65536},
        {"a single address", {L"192.168.3.4"}, {}, {L"192.168.3.4..192.168.3.5"}, 1},
        {"an unreadable search range empties the scope", {L"10.0.0.0/24", L"nonsense"}, {}, {}, 0},
        {"an unreadable exclusion removes nothing",
         {L"10.0.0.0/30"},
         {L"10.0.0.9-10.0.0.1"},
         {L"10.0.0.0..10.0.0.4"},
         4},
        {"no search range", {}, {L"10.0.0.1"}, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IP::IPAddressScopeFactory<AF_INET> factory;
        for (const auto& s : c.scopes) factory.Add(IP::SCOPE_SEARCH, s);
        for (const auto& x : c.exclusions) factory.Add(IP::SCOPE_EXCLUDE, x);
        EXPECT_EQ(Ranges(factory), c.ranges);
        EXPECT_EQ(factory.GetCount(), c.count);
    }
}

TEST(IPv4Scope, KindsAndStepsUsedDirectly) {
    auto factory = std::make_shared<IP::IPAddressScopeFactory<AF_INET>>();
    IP::IPAddressScopFactoryBase& base = *factory;
    base.Add(0, L"10.0.0.0/29");
    base.Add(2, L"10.0.0.3");  // unknown kind: ignored
    EXPECT_EQ(base.GetCount(), 8u);
    EXPECT_TRUE(factory->Exclusions().empty());

    using F = IP::IPAddressScopeFactory<AF_INET>;
    const std::vector<F::Range> unsorted = {{V4(L"10.0.0.20"), V4(L"10.0.0.30")},
                                            {V4(L"10.0.0.1"), V4(L"10.0.0.5")},
                                            {V4(L"10.0.0.6"), V4(L"10.0.0.8")},
                                            {V4(L"10.0.0.2"), V4(L"10.0.0.3")}};
    const auto merged = F::_merge(unsorted);
    ASSERT_EQ(merged.size(), 2u);
    EXPECT_EQ(Text4(merged[0].first), L"10.0.0.1");
    EXPECT_EQ(Text4(merged[0].second), L"10.0.0.8");
    EXPECT_EQ(Text4(merged[1].first), L"10.0.0.20");
    // Subtracting overlapping exclusions one by one gives the same pieces.
    const auto pieces = F::_subtract({{V4(L"10.0.0.0"), V4(L"10.0.0.40")}}, unsorted);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(Text4(pieces[0].second), L"10.0.0.0");
    EXPECT_EQ(Text4(pieces[1].first), L"10.0.0.9");
    EXPECT_EQ(Text4(pieces[2].first), L"10.0.0.31");
}

class KnownIPv6Table : public testing::Test {
protected:
    void SetUp() override {
        fake = std::make_shared<TESTS::FakeAdapterSource>();
        fake->neighbourRows = {
            TESTS::Neighbour(L"2001:db8::10"),
            TESTS::Neighbour(L"2001:db8::20", NlnsStale),
            TESTS::Neighbour(L"2001:db8::30", NlnsIncomplete),
            TESTS::Neighbour(L"2001:db8::31", NlnsUnreachable),
            TESTS::Neighbour(L"2001:db8::32", NlnsReachable, 8),
            TESTS::Neighbour(L"ff02::1:ff00:1"),
            TESTS::Neighbour(L"fe80::"),
            TESTS::Neighbour(L"::1"),
            TESTS::Neighbour(L"10.0.0.1"),
        };
        fake->adapters = {
            TESTS::Adapter({L"fe80::1234", L"2001:db8::5", L"10.0.0.2"}),
            TESTS::Adapter({L"2001:db8::6"}, IfOperStatusDown),
            TESTS::Adapter({L"::1"}, IfOperStatusUp, IF_TYPE_SOFTWARE_LOOPBACK),
            TESTS::Adapter({L"2001:db8::7"}, IfOperStatusUp, IF_TYPE_TUNNEL, 8),
        };
    }
    void TearDown() override { IP::KnownIPv6Addrs::Build(empty); }

    std::shared_ptr<TESTS::FakeAdapterSource> fake;
    TESTS::FakeAdapterSource empty;
};

TEST_F(KnownIPv6Table, KeepsUsableNeighboursAndOwnAddresses) {
    IP::KnownIPv6Addrs::Build(*fake);
    EXPECT_EQ(Members(IP::KnownIPv6Addrs::Table()),
              (std::vector<std::wstring>{L"2001:db8::5", L"2001:db8::10", L"2001:db8::20", L"fe80::1234"}));

    EXPECT_EQ(Members(IP::KnownIPv6Addrs::InRange(false, V6(L"fe80::1234"), V6(L"fe80::1234"))),
              std::vector<std::wstring>{L"fe80::1234"});
    EXPECT_TRUE(IP::KnownIPv6Addrs::InRange(false, V6(L"fe80::1"), V6(L"fe80::1")).empty());
    EXPECT_EQ(Members(IP::KnownIPv6Addrs::InRange(true, V6(L"fe80::1"), V6(L"fe80::9"))),
              (std::vector<std::wstring>{L"fe80::1", L"fe80::9"}));

    // A failed neighbour read keeps the adapters' addresses.
    fake->neighbourError = ERROR_NOT_SUPPORTED;
    IP::KnownIPv6Addrs::Build(*fake);
    EXPECT_EQ(Members(IP::KnownIPv6Addrs::Table()), (std::vector<std::wstring>{L"2001:db8::5", L"fe80::1234"}));
}

TEST_F(KnownIPv6Table, IPv6ScopeVisitsOnlyKnownAddresses) {
    IP::KnownIPv6Addrs::Build(*fake);
    IP::IPAddressScopeFactory<AF_INET6> factory;
    factory.Add(IP::SCOPE_SEARCH, L"2001:db8::/64");
    factory.Add(IP::SCOPE_EXCLUDE, L"2001:db8::10-2001:db8::1f");
    factory.Add(IP::SCOPE_EXCLUDE, L"2001:db8::18-2001:db8::19");

    const auto sets = factory.GetAddrSetVec(false);
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(Members(sets[0]), std::vector<std::wstring>{L"2001:db8::5"});
    EXPECT_EQ(Members(sets[1]), std::vector<std::wstring>{L"2001:db8::20"});
    EXPECT_EQ(factory.GetCount(), 2u);

    const auto ends = factory.GetAddrSetVec(true);
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(Members(ends[0]), (std::vector<std::wstring>{L"2001:db8::", L"2001:db8::f"}));
    EXPECT_EQ(Members(ends[1]), (std::vector<std::wstring>{L"2001:db8::20", L"2001:db8::ffff:ffff:ffff:ffff"}));
    EXPECT_TRUE(ends[1].Contains(V6(L"2001:db8::20")));
    EXPECT_FALSE(ends[1].Contains(V6(L"2001:db8::1f")));

    // Appenders refuse a reversed pair.
    IP::IPAddressScopeFactory<AF_INET6> direct;
    direct.AppendRangeV6(V6(L"fe80::2"), V6(L"fe80::1"));
    EXPECT_TRUE(direct.Scopes().empty());
    direct.AppendRangeV6(V6(L"fe80::1"), V6(L"fe80::ffff"));
    EXPECT_EQ(direct.GetCount(), 1u);
}

TEST(KnownIPv6AddrsOnThisMachine, StartupBuildFindsNoIPv6Data) {
    // Wine lists no IPv6 data on its adapters, and the test network has none.
    const auto& table = IP::KnownIPv6Addrs::Table();
    for (const auto& a : table) EXPECT_NE(a.u.Byte[0], 0xFF);
    IP::IPAddressScopeFactory<AF_INET6> factory;
    factory.Add(IP::SCOPE_SEARCH, L"2001:db8::/32");
    EXPECT_EQ(factory.GetCount(), 0u);
}
