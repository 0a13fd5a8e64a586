// The MAC and other-address workers that fill a host address map, and the
// host information worker that turns one found host into its records.

#include "HostInfoTestSupport.h"

#include <atomic>
#include <thread>

#include "foundation/MacVendorInfo.h"
#include "net/FakeResolver.h"
#include "search/HostRecords.h"
#include "search/workers/HostInfoWorker.h"
#include "search/workers/MacWorker.h"
#include "search/workers/OtherIPWorker.h"

using TESTS::ArpRow;
using TESTS::NeighbourRow;

namespace {

const std::wstring kMacA = L"00-0C-29-11-22-33";  // a virtual-machine prefix
const std::wstring kMacB = L"AC-DE-48-00-00-01";

class MacWorkers : public testing::Test {
protected:
    MacWorkers() {
        source->arpRows = {ArpRow(L"10.0.0.5", kMacA), ArpRow(L"10.0.0.6", kMacA), ArpRow(L"10.0.0.7", kMacB)};
        source->neighbourRows = {NeighbourRow(L"2001:db8::5", kMacA), NeighbourRow(L"2001:db8::6", kMacA)};
    }
    std::shared_ptr<TESTS::FakeAdapterSource> source = std::make_shared<TESTS::FakeAdapterSource>();
    TESTS::ScopedAdapterSource scopedSource{source};
    std::shared_ptr<TESTS::FakeResolver> resolver = std::make_shared<TESTS::FakeResolver>();
    TESTS::ScopedResolver scopedResolver{resolver};
    TESTS::TraceCapture trace;
};

std::wstring VendorOf(const std::wstring& mac) { return SYSTEM::LoadMacVendorMap(mac)->Vendor(); }

}  // namespace

TEST_F(MacWorkers, AddressesOfOneMacShareAnEntryAndOnlyTheFirstRowShowsTheMac) {
    TESTS::WorkerRows rows;
    HostAddrMap map;
    auto first = rows.Row(L"10.0.0.5");
    auto second = rows.Row(L"10.0.0.6");
    WORKER::MacWorker a(first.get(), &map, L"10.0.0.5", AF_INET);
    WORKER::MacWorker b(second.get(), &map, L"10.0.0.6", AF_INET);
    WORKER::MacWorker c(&map, L"2001:db8::5", AF_INET6);
    a.exec();
    b.exec();
    c.exec();
    EXPECT_EQ(a.Wait(0), WAIT_OBJECT_0);
    ASSERT_EQ(map.size(), 1u);
    const HostAddrEntry& entry = map.at(kMacA);
    EXPECT_EQ(entry.mac, kMacA);
    EXPECT_EQ(entry.vendor, VendorOf(kMacA));
    EXPECT_EQ(entry.virtual_mark, L"○");
    EXPECT_EQ(entry.ipv4_list, (STRING::WStrVecEx{L"10.0.0.5", L"10.0.0.6"}));
    EXPECT_EQ(entry.ipv6_list, (STRING::WStrVecEx{L"2001:db8::5"}));
    EXPECT_EQ(rows.Stored(*first, DispItemID::MAC), kMacA);
    EXPECT_EQ(rows.Stored(*first, DispItemID::MAKER), VendorOf(kMacA));
    EXPECT_EQ(rows.Stored(*first, DispItemID::VIRTUAL), L"○");
    EXPECT_EQ(rows.Stored(*second, DispItemID::MAC), L"");

    // Another vendor: no virtual-machine mark. An unknown address and an
    // address that does not parse go under the empty MAC.
    WORKER::MacWorker d(&map, L"10.0.0.7", AF_INET);
    WORKER::MacWorker e(&map, L"10.0.0.99", AF_INET);
    auto unknownRow = rows.Row(L"bad");
    WORKER::MacWorker f(unknownRow.get(), &map, L"not-an-address", AF_INET);
    d.exec();
    e.exec();
    f.exec();
    EXPECT_EQ(map.at(kMacB).virtual_mark, L"");
    EXPECT_EQ(map.at(L"").ipv4_list, (STRING::WStrVecEx{L"10.0.0.99", L"not-an-address"}));
    EXPECT_EQ(map.at(L"").mac, L"");
    EXPECT_NE(trace.Text().find(L"MACアドレス取得失敗:not-an-address"), std::wstring::npos);
    // Without a map only the row receives the texts.
    auto mapless = rows.Row(L"10.0.0.7");
    WORKER::MacWorker g(mapless.get(), nullptr, L"10.0.0.7", AF_INET);
    g.exec();
    EXPECT_EQ(rows.Stored(*mapless, DispItemID::MAC), kMacB);
    EXPECT_EQ(g.Wait(0), WAIT_OBJECT_0);
}

TEST_F(MacWorkers, ManyWorkersFillOneMapAtTheSameTime) {
    // Sixty-four hosts, each with an IPv4 and an IPv6 address under its MAC.
    std::vector<std::pair<std::wstring, std::wstring>> hosts;
    source->arpRows.clear();
    source->neighbourRows.clear();
    for (int i = 0; i < 64; ++i) {
        wchar_t mac[32], v4[32], v6[48];
        swprintf(mac, 32, L"02-00-00-00-00-%02X", i);
        swprintf(v4, 32, L"10.1.0.%d", i + 1);
        swprintf(v6, 48, L"2001:db8::%x", i + 1);
        source->arpRows.push_back(ArpRow(v4, mac));
        source->neighbourRows.push_back(NeighbourRow(v6, mac));
        hosts.push_back({v4, v6});
    }
    for (int round = 0; round < 5; ++round) {
        HostAddrMap map;
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([&, t] {
                for (size_t i = t; i < hosts.size(); i += 8) {
                    WORKER::MacWorker(&map, hosts[i].first, AF_INET).exec();
                    WORKER::MacWorker(&map, hosts[i].second, AF_INET6).exec();
                }
            });
        for (auto& th : threads) th.join();
        ASSERT_EQ(map.size(), hosts.size());
        for (const auto& [mac, entry] : map) {
            EXPECT_EQ(entry.mac, mac);
            EXPECT_EQ(entry.ipv4_list.size(), 1u) << mac;
            EXPECT_EQ(entry.ipv6_list.size(), 1u) << mac;
        }
    }
}

TEST_F(MacWorkers, OtherIPWorkerAddsTheOtherFamilysAddressesOfTheMac) {
    HostAddrMap map;
    WORKER::OtherIPWorker(&map, L"10.0.0.5", AF_INET).exec();
    EXPECT_EQ(map.at(kMacA).ipv6_list, (STRING::WStrVecEx{L"2001:db8::5", L"2001:db8::6"}));
    EXPECT_TRUE(map.at(kMacA).ipv4_list.empty());
    WORKER::OtherIPWorker(&map, L"2001:db8::6", AF_INET6).exec();
    EXPECT_EQ(map.at(kMacA).ipv4_list, (STRING::WStrVecEx{L"10.0.0.5", L"10.0.0.6"}));
    // None found: one empty text records the question.
    WORKER::OtherIPWorker(&map, L"10.0.0.7", AF_INET).exec();
    EXPECT_EQ(map.at(kMacB).ipv6_list, (STRING::WStrVecEx{L""}));
    EXPECT_EQ(map.at(kMacB).mac, kMacB);
    // A failed lookup adds nothing and leaves a trace line.
    HostAddrMap other;
    WORKER::OtherIPWorker failing(&other, L"not-an-address", AF_INET);
    failing.exec();
    EXPECT_EQ(failing.Wait(0), WAIT_OBJECT_0);
    EXPECT_TRUE(other.empty());
    EXPECT_NE(trace.Text().find(L"別種別IPアドレス取得失敗:not-an-address"), std::wstring::npos);
}

TEST_F(MacWorkers, CancelledBeforeTheyRunTheyLeaveTheMapAlone) {
    TESTS::WorkerRows rows;
    HostAddrMap map;
    auto row = rows.Unwritten();
    WORKER::MacWorker mac(row.get(), &map, L"10.0.0.5", AF_INET);
    WORKER::OtherIPWorker other(&map, L"10.0.0.5", AF_INET);
    bool called = false;
    WORKER::NtwkHostInfo host;
    host.host = L"srv";
    WORKER::HostInfoWorker info(host, [&](const auto&) { called = true; });
    for (Worker* w : std::initializer_list<Worker*>{&mac, &other, &info}) {
        w->Cancel();
        EXPECT_EQ(w->Wait(0), WAIT_OBJECT_0);
        w->exec();
    }
    EXPECT_TRUE(map.empty());
    EXPECT_EQ(row->LParam(), -1);
    EXPECT_FALSE(called);
}

TEST_F(MacWorkers, HostInfoWorkerBuildsOneRecordPerAddressPairOfEachMac) {
    resolver->forward[{AF_INET, L"srv"}] = {L"10.0.0.6", L"10.0.0.5"};
    resolver->forward[{AF_INET6, L"srv"}] = {L"2001:db8::5"};
    WORKER::NtwkHostInfo host;
    host.host = L"srv";
    host.domain = L"OFFICE";
    host.is_computer = true;
    std::vector<WORKER::NtwkHostInfo> got;
    WORKER::HostInfoWorker worker(host, [&](const std::vector<WORKER::NtwkHostInfo*>& records) {
        for (const auto* r : records) got.push_back(*r);
    });
    worker.exec();
    EXPECT_EQ(worker.Wait(0), WAIT_OBJECT_0);
    // The second IPv6 address is found through the MAC of the first.
    const std::pair<const wchar_t*, const wchar_t*> pairs[] = {{L"10.0.0.5", L"2001:db8::5"},
                                                               {L"10.0.0.5", L"2001:db8::6"},
                                                               {L"10.0.0.6", L"2001:db8::5"},
                                                               {L"10.0.0.6", L"2001:db8::6"}};
    ASSERT_EQ(got.size(), 4u);
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].ipv4, pairs[i].first) << i;
        EXPECT_EQ(got[i].ipv6, pairs[i].second) << i;
        EXPECT_EQ(got[i].mac, kMacA);
        EXPECT_EQ(got[i].vendor, VendorOf(kMacA));
        EXPECT_EQ(got[i].virtual_mark, L"○");
        EXPECT_EQ(got[i].host, L"srv");
        EXPECT_EQ(got[i].domain, L"OFFICE");
        EXPECT_TRUE(got[i].is_computer);
    }
}

TEST_F(MacWorkers, HostInfoWorkerKeepsHostsWithoutMacOrWithoutOneFamily) {
    struct Case {
        const char* name;
        WORKER::NtwkHostInfo host;
        std::vector<std::tuple<std::wstring, std::wstring, std::wstring>> records;  // mac, ipv4, ipv6
    };
    WORKER::NtwkHostInfo unknown;
    unknown.ipv4 = L"10.0.0.99";
    WORKER::NtwkHostInfo v4only;
    v4only.ipv4 = L"10.0.0.7";
    WORKER::NtwkHostInfo v6only;
    v6only.ipv6 = L"2001:db8::77";
    v6only.mac = kMacB;  // the MAC the record came with, holding no address
    const Case cases[] = {
        {"unknown MAC", unknown, {{L"", L"10.0.0.99", L""}}},
        {"IPv4 only", v4only, {{kMacB, L"10.0.0.7", L""}}},
        {"IPv6 only", v6only, {{L"", L"", L"2001:db8::77"}, {kMacB, L"10.0.0.7", L""}}},
    };
    for (const auto& c : cases) {
        std::vector<std::tuple<std::wstring, std::wstring, std::wstring>> got;
        WORKER::HostInfoWorker worker(c.host, [&](const std::vector<WORKER::NtwkHostInfo*>& records) {
            for (const auto* r : records) got.emplace_back(r->mac, r->ipv4, r->ipv6);
        });
        worker.exec();
        EXPECT_EQ(got, c.records) << c.name;
    }
}

TEST(HostRecords, EntriesCopyTheirTextsAndMovedFromMapsTakeNewEntries) {
    HostAddrMap map;
    HostAddrEntry& entry = FindOrAddHostAddrEntry(map, kMacA);
    entry.vendor = L"VMware";
    entry.ipv4_list.push_back(L"10.0.0.5");
    entry.ipv6_list.push_back(L"2001:db8::5");
    entry.virtual_mark = L"○";
    HostAddrEntry copy(entry);
    HostAddrEntry assigned;
    assigned = entry;
    for (const HostAddrEntry* e : {&copy, &assigned}) {
        EXPECT_EQ(e->mac, kMacA);
        EXPECT_EQ(e->vendor, L"VMware");
        EXPECT_EQ(e->ipv4_list, entry.ipv4_list);
        EXPECT_EQ(e->ipv6_list, entry.ipv6_list);
        EXPECT_EQ(e->virtual_mark, L"○");
        EXPECT_NE(const_cast<HostAddrEntry*>(e)->lock.Native(), entry.lock.Native());
    }

    bool created = false;
    FindOrAddHostAddrEntry(map, kMacA, &created);
    EXPECT_FALSE(created);
    HostAddrMap moved(std::move(map));
    EXPECT_EQ(moved.size(), 1u);
    EXPECT_TRUE(map.empty());  // a moved-from map is reused
    FindOrAddHostAddrEntry(map, kMacB, &created);
    EXPECT_TRUE(created);
    EXPECT_EQ(map.at(kMacB).mac, kMacB);
}

TEST(HostRecords, EntriesAreAddedFromManyThreadsAtOnce) {
    // Eight threads add the same 20000 MACs in different orders, so the map
    // grows (and rehashes) while the others look up and insert.
    for (int round = 0; round < 2; ++round) {
        HostAddrMap map;
        std::atomic<int> created{0};
        std::vector<std::thread> threads;
        std::atomic<int> ready{0};
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([&, t] {
                // All start together.
                ++ready;
                while (ready.load() < 8) YieldProcessor();
                for (int i = 0; i < 20000; ++i) {
                    const int n = t % 2 ? i : 19999 - i;
                    bool isNew = false;
                    HostAddrEntry& entry = FindOrAddHostAddrEntry(map, std::to_wstring(n), &isNew);
                    if (isNew) ++created;
                    CSLock hold(entry.lock);
                    entry.ipv4_list.push_back(std::to_wstring(t));
                }
            });
        for (auto& th : threads) th.join();
        ASSERT_EQ(map.size(), 20000u);
        EXPECT_EQ(created.load(), 20000);
        for (const auto& [key, entry] : map) {
            EXPECT_EQ(entry.mac, key);
            ASSERT_EQ(entry.ipv4_list.size(), 8u) << key;
        }
    }
}
