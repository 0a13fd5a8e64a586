#include <gtest/gtest.h>

#include <map>
#include <mutex>

#include "FakeNbtstat.h"
#include "FakeResolver.h"
#include "net/HostResolver.h"

namespace {

struct Reports {
    std::mutex lock;
    std::multimap<std::wstring, std::wstring> seen;
    IP::ResolveCallback Callback() {
        return [this](const std::wstring& address, const std::wstring& name) {
            std::lock_guard<std::mutex> guard(lock);
            seen.emplace(address, name);
        };
    }
};

}  // namespace

TEST(HostResolver, EachAddressIsReportedOnceWithTheFirstName) {
    auto fake = std::make_shared<TESTS::FakeResolver>();
    TESTS::ScopedResolver scoped(fake);
    TESTS::FakeNbtstat nbtstat;
    // 31: NetBIOS first, DNS slow (cancelled). 32: DNS first. 33: neither.
    // 34: DNS only (no query name for NetBIOS).
    nbtstat.Record(L"127.0.0.31", TESTS::FakeNbtstat::Table(L"NBT31"));
    fake->reverse[L"31.0.0.127.in-addr.arpa"] = {20000, {L"dns31"}};
    nbtstat.Record(L"127.0.0.32", TESTS::FakeNbtstat::Table(L"NBT32"), 1500);
    fake->reverse[L"32.0.0.127.in-addr.arpa"] = {0, {L"dns32"}};
    fake->reverse[L""] = {0, {L"dns34"}};
    Reports reports;
    ULONGLONG start = GetTickCount64();
    {
        IP::HostResolver resolver(15000, reports.Callback());
        resolver.Request(L"127.0.0.31", L"31.0.0.127.in-addr.arpa");
        resolver.Request(L"127.0.0.32", L"32.0.0.127.in-addr.arpa");
        resolver.Request(L"127.0.0.33", L"33.0.0.127.in-addr.arpa");
        resolver.Request(L"127.0.0.34", L"");
        resolver.WaitAll();
    }
    EXPECT_LT(GetTickCount64() - start, 10000u);  // the slow DNS query was cancelled, not waited for
    std::multimap<std::wstring, std::wstring> expected = {{L"127.0.0.31", L"NBT31"},
                                                          {L"127.0.0.32", L"dns32"},
                                                          {L"127.0.0.33", L""},
                                                          {L"127.0.0.34", L"dns34"}};
    EXPECT_EQ(reports.seen, expected);
    EXPECT_GE(fake->cancels.load(), 1);
}

TEST(HostResolver, ManyGroupsEachReportExactlyOnce) {
    auto fake = std::make_shared<TESTS::FakeResolver>();
    TESTS::ScopedResolver scoped(fake);
    for (int i = 0; i < 200; ++i) fake->reverse[L"q" + std::to_wstring(i)] = {static_cast<DWORD>(i % 7) * 10, {L"n"}};
    Reports reports;
    {
        IP::HostResolver resolver(1000, reports.Callback());
        for (int i = 0; i < 200; ++i) resolver.Request(L"a" + std::to_wstring(i), L"");
    }
    EXPECT_EQ(reports.seen.size(), 200u);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(reports.seen.count(L"a" + std::to_wstring(i)), 1u);
}

TEST(HostResolver, AnIdleResolverEndsAtOnce) {
    ULONGLONG start = GetTickCount64();
    { IP::HostResolver resolver(3000, [](const std::wstring&, const std::wstring&) {}); }
    // Starting and joining 100 threads, nothing waited for (generous for a loaded machine).
    EXPECT_LT(GetTickCount64() - start, 10000u);
}
