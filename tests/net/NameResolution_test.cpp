#include <gtest/gtest.h>

#include <thread>

#include "FakeNbtstat.h"
#include "FakeResolver.h"
#include "net/DnsQuerier.h"
#include "net/IPAddrConverter.h"
#include "net/LookupTimeouts.h"
#include "net/NameResolution.h"

namespace {

struct ResolverFixture : testing::Test {
    std::shared_ptr<TESTS::FakeResolver> fake = std::make_shared<TESTS::FakeResolver>();
    TESTS::ScopedResolver scoped{fake};
};

using ForwardLookup = ResolverFixture;
using ReverseLookup = ResolverFixture;

}  // namespace

TEST_F(ForwardLookup, KeepsTheTextsOfTheFamilyWithoutZoneSuffixes) {
    fake->forward[{AF_INET, L"server"}] = {L"127.0.0.1", L"::1", L"10.1.2.3"};
    fake->forward[{AF_INET6, L"server"}] = {L"fe80::1%12", L"10.1.2.3", L"2001:db8::5"};
    IP::AddressResolver record;
    EXPECT_TRUE(IP::ResolveHostName(record, 1000, L"server"));
    EXPECT_EQ(record.hostName, L"server");
    EXPECT_EQ(record.ipv4, (std::vector<std::wstring>{L"127.0.0.1", L"10.1.2.3"}));
    EXPECT_EQ(record.ipv6, (std::vector<std::wstring>{L"fe80::1", L"2001:db8::5"}));
    EXPECT_FALSE(record.isLocal);  // the IPv6 lookup's first address is not local
}

TEST_F(ForwardLookup, LocalFlagSurvivesAFailedIPv6Lookup) {
    fake->forward[{AF_INET, L"me"}] = {L"127.0.0.1"};
    IP::AddressResolver record;
    EXPECT_TRUE(IP::ResolveHostName(record, 1000, L"me"));
    EXPECT_TRUE(record.isLocal);
    EXPECT_TRUE(record.ipv6.empty());

    IP::AddressResolver none;
    EXPECT_FALSE(IP::ResolveHostName(none, 1000, L"nowhere"));
    fake->forward[{AF_INET, L"odd"}] = {L"::1"};
    EXPECT_FALSE(IP::ResolveHostNameFamily(none, AF_INET, 1000, L"odd"));
}

TEST_F(ForwardLookup, AddressListOfOneFamilyAndTheDefaultTimeouts) {
    fake->forward[{AF_INET6, L"nas"}] = {L"fe80::2%5", L"10.0.0.9"};
    std::vector<std::wstring> out;
    EXPECT_TRUE(IP::ResolveHostNameFamily(L"nas", AF_INET6, 1000, out));
    EXPECT_EQ(out, std::vector<std::wstring>{L"fe80::2"});
    EXPECT_FALSE(IP::ResolveHostNameFamily(L"nas", AF_INET, 1000, out));
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(IP::GetForwardLookupTimeout(), 1000u);
    EXPECT_EQ(IP::GetReverseLookupTimeout(), 3000u);
}

TEST_F(ForwardLookup, AStopGivesTheLookupUpWithoutGoingOnToIPv6) {
    fake->forward[{AF_INET, L"slow"}] = {L"10.0.0.1"};
    fake->forward[{AF_INET6, L"slow"}] = {L"2001:db8::1"};
    fake->forwardDelayMs = 60000;
    SYSTEM::UniqueHandle stop(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    std::thread stopper([&] {
        while (fake->lookupsWaiting.load() == 0) Sleep(5);
        SetEvent(stop.get());
    });
    IP::AddressResolver record;
    EXPECT_FALSE(IP::ResolveHostName(record, 60000, L"slow", stop.get()));
    stopper.join();
    EXPECT_TRUE(record.ipv4.empty());
    EXPECT_TRUE(record.ipv6.empty());
    EXPECT_EQ(fake->lookupsStopped.load(), 1);
}

TEST(ForwardLookupPlatform, AnAddressTextResolvesWithoutAServer) {
    IP::AddressResolver record;
    EXPECT_TRUE(IP::ResolveHostNameFamily(record, AF_INET, 3000, L"127.0.0.1"));
    EXPECT_EQ(record.ipv4, std::vector<std::wstring>{L"127.0.0.1"});
    EXPECT_TRUE(record.isLocal);
    EXPECT_FALSE(IP::ResolveHostNameFamily(record, AF_INET6, 3000, L"127.0.0.1"));
}

TEST_F(ReverseLookup, IPv6UsesThePtrNameOnly) {
    fake->reverse[L"1.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.ip6.arpa"] = {0, {L"v6host", L"alias"}};
    IP::HostInfo info;
    EXPECT_TRUE(info.ResolveNames(AF_INET6, 1000, L"::1"));
    EXPECT_EQ(info.primaryName, L"v6host");
    EXPECT_EQ(info.isLocal, IP::IPAddr(L"::1", 0).IsLocalAddress());
    EXPECT_FALSE(info.ResolveNames(AF_INET6, 200, L"::2"));
    EXPECT_EQ(info.primaryName, L"");
    EXPECT_FALSE(info.ResolveNames(AF_INET, 200, L"not an address"));
    EXPECT_FALSE(info.ResolveNames(99, 200, L"127.0.0.1"));
}

TEST_F(ReverseLookup, IPv4TakesWhicheverSourceAnswersFirst) {
    TESTS::FakeNbtstat nbtstat;
    // NetBIOS answers at once, DNS late: the NetBIOS name.
    nbtstat.Record(L"127.0.0.21", TESTS::FakeNbtstat::Table(L"NBT-FIRST"));
    fake->reverse[L"21.0.0.127.in-addr.arpa"] = {3000, {L"dns-late"}};
    // DNS answers at once with a name: that name.
    nbtstat.Record(L"127.0.0.22", TESTS::FakeNbtstat::Table(L"NBT-LATE"), 1500);
    fake->reverse[L"22.0.0.127.in-addr.arpa"] = {0, {L"dns-first"}};
    // DNS answers first without names: "" although NetBIOS would answer.
    nbtstat.Record(L"127.0.0.23", TESTS::FakeNbtstat::Table(L"NBT-LATE"), 1500);
    fake->reverse[L"23.0.0.127.in-addr.arpa"] = {100, {}};
    struct Case {
        const wchar_t* address;
        bool found;
        const wchar_t* name;
    } cases[] = {{L"127.0.0.21", true, L"NBT-FIRST"}, {L"127.0.0.22", true, L"dns-first"}, {L"127.0.0.23", false, L""}};
    for (const auto& c : cases) {
        IP::HostInfo info;
        EXPECT_EQ(info.ResolveNames(AF_INET, 2500, c.address), c.found) << STRING::ToUtf8(c.address);
        EXPECT_EQ(info.primaryName, c.name);
        EXPECT_FALSE(info.isLocal);
    }
    // A local adapter's address is local whether or not a name was found.
    IP::HostInfo local;
    EXPECT_FALSE(local.ResolveNames(AF_INET, 300, L"127.0.0.1"));
    EXPECT_TRUE(local.isLocal);
}

TEST_F(ReverseLookup, CancelFromAnotherThreadEndsTheLookup) {
    TESTS::FakeNbtstat nbtstat;
    nbtstat.Record(L"127.0.0.24", L"Host not found.", 1000);
    fake->reverse[L"24.0.0.127.in-addr.arpa"] = {60000, {L"never"}};
    IP::HostInfo info;
    bool found = true;
    ULONGLONG start = GetTickCount64();
    std::thread lookup([&] { found = info.ResolveNames(AF_INET, 30000, L"127.0.0.24"); });
    Sleep(300);
    info.Cancel();
    lookup.join();
    EXPECT_FALSE(found);
    EXPECT_EQ(info.primaryName, L"");
    EXPECT_LT(GetTickCount64() - start, 10000u);  // nbtstat's second, not the 30-second time-out
    EXPECT_GE(fake->cancels.load(), 1);
}

TEST_F(ReverseLookup, ACancelJustBeforeTheLookupStartsStillEndsIt) {
    // The worker checks its cancel, then starts the lookup: a cancel in
    // between must not leave the lookup running to its time-out.
    TESTS::FakeNbtstat nbtstat;
    nbtstat.Record(L"127.0.0.25", L"Host not found.", 1000);
    fake->reverse[L"25.0.0.127.in-addr.arpa"] = {60000, {L"never"}};
    IP::HostInfo info;
    info.Cancel();
    const ULONGLONG start = GetTickCount64();
    EXPECT_FALSE(info.ResolveNames(AF_INET, 30000, L"127.0.0.25"));
    EXPECT_LT(GetTickCount64() - start, 10000u);
    EXPECT_EQ(info.primaryName, L"");
}

TEST(DnsQuerierPlatform, APtrQueryEndsAndCancelIsBounded) {
    IP::DnsQuerier_PTR query(L"1.0.0.127.in-addr.arpa");
    EXPECT_TRUE(query.Wait(IP::DnsQuerier_base::kCancelWaitMs));
    ULONGLONG start = GetTickCount64();
    query.Cancel();
    EXPECT_LT(GetTickCount64() - start, static_cast<ULONGLONG>(IP::DnsQuerier_base::kCancelWaitMs) + 500);
}
