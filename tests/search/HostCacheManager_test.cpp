#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "foundation/SqliteDb.h"
#include "search/HostCacheManager.h"

namespace {

WORKER::NtwkHostInfo Device(std::wstring mac, std::wstring ipv4, std::wstring ipv6, std::wstring host) {
    WORKER::NtwkHostInfo d;
    d.mac = std::move(mac);
    d.ipv4 = std::move(ipv4);
    d.ipv6 = std::move(ipv6);
    d.host = std::move(host);
    d.domain = L"WORKGROUP";  // not cached
    d.is_computer = false;
    d.vendor = L"Vendor";
    return d;
}

std::vector<std::vector<std::wstring>> Cached() {
    std::vector<std::vector<std::wstring>> out;
    for (const auto& h : HostCacheManager::GetAll()) {
        EXPECT_TRUE(h->domain.empty() && h->vendor.empty() && !h->is_computer);
        out.push_back({h->mac, h->ipv4, h->ipv6, h->host});
    }
    return out;
}

// Runs `fn` on another thread; false when it has not returned in time (the
// thread is then left behind, so that a hang fails the test instead of
// hanging it).
template <class Fn>
bool ReturnsInTime(Fn fn) {
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> ended = done->get_future();
    std::thread([fn, done] {
        fn();
        done->set_value();
    }).detach();
    return ended.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
}

class HostCache : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(db->IsReady());
        HostCacheManager::Init();
    }
    SYSTEM::SqliteDb* db = SYSTEM::SqliteDb::Instance(L"");
};

}  // namespace

TEST_F(HostCache, DevicesComeBackInInsertOrderWithoutMacLessOnes) {
    HostCacheManager::Add(Device(L"00-11-22-33-44-55", L"192.0.2.5", L"", L"printer"));
    HostCacheManager::Add(Device(L"", L"192.0.2.6", L"", L"no-mac"));
    HostCacheManager::Add(Device(L"00-11-22-33-44-66", L"", L"2001:db8::6", L""));
    EXPECT_EQ(Cached(), (std::vector<std::vector<std::wstring>>{{L"00-11-22-33-44-55", L"192.0.2.5", L"", L"printer"},
                                                                {L"00-11-22-33-44-66", L"", L"2001:db8::6", L""}}));
    HostCacheManager::Init();
    EXPECT_TRUE(Cached().empty());
}

TEST_F(HostCache, DuplicateMacKeepsTheFirstRowAndLeavesNoTransactionOpen) {
    const auto first = Device(L"00-11-22-33-44-55", L"192.0.2.5", L"", L"first");
    ASSERT_TRUE(ReturnsInTime([this, first] {
        HostCacheManager::Add(first);
        HostCacheManager::Add(Device(L"00-11-22-33-44-55", L"192.0.2.9", L"", L"second"));
        // This thread can open the next transaction...
        EXPECT_FALSE(db->InTransaction());
        HostCacheManager::Add(Device(L"00-11-22-33-44-77", L"192.0.2.7", L"", L"next"));
    }));
    // ... and so can any other.
    ASSERT_TRUE(ReturnsInTime([this] {
        ASSERT_TRUE(db->Begin());
        EXPECT_TRUE(db->Rollback());
    }));
    EXPECT_EQ(Cached(), (std::vector<std::vector<std::wstring>>{{L"00-11-22-33-44-55", L"192.0.2.5", L"", L"first"},
                                                                {L"00-11-22-33-44-77", L"192.0.2.7", L"", L"next"}}));
}

TEST_F(HostCache, AnnouncedTextsAreStoredUnchanged) {
    const std::wstring name = L"x', '', '', ''); DROP TABLE ntwkdev; --";
    const std::wstring mac = L"AA-BB-CC-DD-EE-FF'; DELETE FROM ntwkdev; ";
    HostCacheManager::Add(Device(L"00-11-22-33-44-55", L"192.0.2.5", L"", L"before"));
    HostCacheManager::Add(Device(mac, L"192.0.2.6", L"fe80::1;", name));
    EXPECT_EQ(Cached(), (std::vector<std::vector<std::wstring>>{{L"00-11-22-33-44-55", L"192.0.2.5", L"", L"before"},
                                                                {mac, L"192.0.2.6", L"fe80::1;", name}}));
}

TEST_F(HostCache, MissingTableGivesNoDevices) {
    ASSERT_TRUE(db->Execute(L"DROP TABLE ntwkdev"));
    EXPECT_TRUE(HostCacheManager::GetAll().empty());
    ASSERT_TRUE(ReturnsInTime([this] {
        HostCacheManager::Add(Device(L"00-11-22-33-44-55", L"", L"", L""));
        EXPECT_FALSE(db->InTransaction());
    }));
    ASSERT_TRUE(ReturnsInTime([this] {
        ASSERT_TRUE(db->Begin());
        EXPECT_TRUE(db->Rollback());
    }));
}
