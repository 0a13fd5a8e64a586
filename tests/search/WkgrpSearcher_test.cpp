// The workgroup search over recorded provider trees, announced devices and
// hosts listening on loopback addresses: rows, host kinds, the overwrite
// rule, the device cache, a pool of one thread and cancel.

#include "HostInfoTestSupport.h"

#include <algorithm>
#include <future>
#include <map>
#include <thread>

#include "FakeDiscovery.h"
#include "FakeProviderTree.h"
#include "net/FakeNetApi.h"
#include "net/FakeResolver.h"
#include "net/NetQueries.h"
#include "net/WorkgroupSource.h"
#include "search/HostCacheManager.h"
#include "search/PropertyText.h"
#include "search/Search.h"
#include "search/SearchThread.h"
#include "search/WkgrpSearcher.h"
#include "settings/SelConf.h"

using TESTS::Container;
using TESTS::PropList;
using TESTS::PropValue;
using TESTS::Server;

namespace {

// The fake adapter's own address, which holds 127.0.0.1.
const std::wstring kMacSelf = L"11-11-11-11-11-11";
const std::wstring kMac2 = L"AC-DE-48-00-00-02";
const std::wstring kMacPrinter = L"AC-DE-48-00-00-09";

constexpr int kIPV4 = static_cast<int>(DispItemID::IPV4);
constexpr int kNET = static_cast<int>(DispItemID::NET);
constexpr int kMAC = static_cast<int>(DispItemID::MAC);
constexpr int kUSER = static_cast<int>(DispItemID::USER);
constexpr int kDOMAIN = static_cast<int>(DispItemID::DOMAIN);
constexpr int kHTYPE = static_cast<int>(DispItemID::HTYPE);
constexpr int kDATE = static_cast<int>(DispItemID::DATE);

// The provider tree, with logged-on users per server.
class FakeNetwork : public TESTS::FakeProviderTree {
public:
    DWORD WkstaUserEnum(const std::wstring& server, std::vector<std::wstring>& out) override {
        std::lock_guard<std::mutex> guard(lock);
        ++userQueries;
        auto it = users.find(server);
        if (it == users.end()) return ERROR_BAD_NETPATH;
        out = {it->second};
        return 0;
    }
    std::map<std::wstring, std::wstring> users;
    int userQueries = 0;
};

// A TCP port that accepts connections on a loopback address.
class Listener {
public:
    Listener(const char* address, unsigned short port) {
        _socket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(port);
        sa.sin_addr.s_addr = inet_addr(address);
        ok = _socket != INVALID_SOCKET && bind(_socket, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) == 0 &&
             listen(_socket, 16) == 0;
    }
    ~Listener() {
        if (_socket != INVALID_SOCKET) closesocket(_socket);
    }
    bool ok = false;

private:
    SOCKET _socket = INVALID_SOCKET;
};

PropList Device(const std::wstring& address, const std::wstring& mac, const std::wstring& category,
                const std::wstring& nameAndGroup = L"", const std::wstring& domain = L"") {
    PropList props = {{SEARCH::kPnpxIpAddress, PropValue::Text(address)},
                      {SEARCH::kPnpxPhysicalAddress, PropValue::Bytes(TESTS::MacBytes(mac))},
                      {SEARCH::kPnpxDeviceCategory, PropValue::Text(category)}};
    if (!nameAndGroup.empty()) props.push_back({SEARCH::kComputerNameAndGroup, PropValue::Text(nameAndGroup)});
    if (!domain.empty()) props.push_back({SEARCH::kPnpxDomainName, PropValue::Text(domain)});
    return props;
}

// A workgroup list with the columns the search writes.
class WkgrpRows {
public:
    WkgrpRows() {
        TESTS::EnsureResultTables();
        list = std::make_unique<RESULTLIST::SearchResultList>(&view, 100);
        list->mode = RESULTLIST::FIND_WORKGROUP;
        EXPECT_TRUE(list->InitColumns(
            TESTS::Shown({DispItemID::IPV4, DispItemID::NET, DispItemID::MAC, DispItemID::MAKER, DispItemID::USER,
                          DispItemID::DOMAIN, DispItemID::HTYPE, DispItemID::DATE}),
            RESULTLIST::DispItemTitles()));
    }
    // Every row, keyed by its MAC text.
    std::map<std::wstring, std::map<int, std::wstring>> ByMac() {
        std::vector<std::map<int, std::wstring>> rows;
        EXPECT_TRUE(list->QueryRow({}, rows));
        std::map<std::wstring, std::map<int, std::wstring>> out;
        for (auto& row : rows) {
            EXPECT_EQ(out.count(row[kMAC]), 0u) << "two rows of " << STRING::ToUtf8(row[kMAC]);
            out[row[kMAC]] = row;
        }
        return out;
    }
    TESTS::FakeListView view;
    std::unique_ptr<RESULTLIST::SearchResultList> list;
};

class WkgrpSearch : public testing::Test {
protected:
    WkgrpSearch() {
        WSADATA wsa;
        WSAStartup(MAKEWORD(2, 2), &wsa);
        self = IP::JoinInfo().computerName;
        network->tree[L""] = {Container(L"WORKGROUP")};
        network->tree[L"WORKGROUP"] = {Server(L"PC2"), Server(L"PC3")};
        network->users[L"\\\\" + self] = L"alice";
        resolver->forward[{AF_INET, self}] = {L"127.0.0.1"};
        resolver->forward[{AF_INET, L"PC2"}] = {L"127.0.0.2"};
        resolver->forward[{AF_INET, L"PC3"}] = {L"127.0.0.3"};
        source->adapters = {TESTS::Adapter({L"127.0.0.1"})};
        // Loopback addresses never come from the neighbour table: the hosts
        // of the provider tree get no MAC and so no row; the discovered ones
        // bring their MAC along.
        // Discovery answers with a printer and again with PC2.
        TESTS::FakeCategory wsd;
        wsd.devices = {Device(L"127.0.0.9", kMacPrinter, L"Printers", L"", L"OFFICE"),
                       Device(L"127.0.0.2", kMac2, L"Computers", L"PC2/x:WORKGROUP")};
        discovery->categories[L"Provider\\Microsoft.Networking.WSD"] = wsd;
        SYSTEM::SetDeviceCacheFilled(false);
    }
    ~WkgrpSearch() override {
        SYSTEM::SetDeviceCacheFilled(false);
        WSACleanup();
    }

    WkgrpSearchArgs Args() {
        WkgrpSearchArgs a;
        a.list = rows.list.get();
        a.threadMax = 4;
        a.wsdTimeoutMs = 2000;
        a.timedOut = &timedOut;
        return a;
    }
    // Runs the searcher on a search thread as a search does; false when it
    // has not ended within the time (the thread is then left behind).
    template <class S>
    bool Run(const WkgrpSearchArgs& args, std::function<void(SearchThread&)> meanwhile = {}) {
        auto ended = std::make_shared<std::promise<void>>();
        auto future = ended->get_future();
        auto thread = std::make_shared<SearchThread>(std::make_unique<S>(args));
        thread->start([ended] { ended->set_value(); });
        if (meanwhile) meanwhile(*thread);
        if (future.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            new std::shared_ptr<SearchThread>(thread);  // never joined: the test fails instead of hanging
            return false;
        }
        return true;
    }

    std::wstring self;
    std::shared_ptr<FakeNetwork> network = std::make_shared<FakeNetwork>();
    TESTS::ScopedNetApi scopedNet{network};
    std::shared_ptr<TESTS::FakeResolver> resolver = std::make_shared<TESTS::FakeResolver>();
    TESTS::ScopedResolver scopedResolver{resolver};
    std::shared_ptr<TESTS::FakeAdapterSource> source = std::make_shared<TESTS::FakeAdapterSource>();
    TESTS::ScopedAdapterSource scopedSource{source};
    std::shared_ptr<TESTS::FakeDiscoveryApi> discovery = std::make_shared<TESTS::FakeDiscoveryApi>();
    TESTS::ScopedDiscoveryApi scopedDiscovery{discovery};
    std::shared_ptr<TESTS::FakeRemoteRegistry> registry = std::make_shared<TESTS::FakeRemoteRegistry>();
    TESTS::ScopedRemoteRegistry scopedRegistry{registry};
    std::atomic<int> timedOut{0};
    WkgrpRows rows;
};

}  // namespace

TEST_F(WkgrpSearch, EnumerationAndDiscoveryGiveOneRowPerHostWithItsKind) {
    ASSERT_FALSE(self.empty());
    Listener local("127.0.0.1", 139);  // this computer answers on a probed port
    ASSERT_TRUE(local.ok);
    WkgrpSearchArgs args = Args();
    args.enumDeviceNames = true;
    ASSERT_TRUE(Run<WnfWkgrpSearcher>(args));

    // The whole provider tree was walked.
    EXPECT_NE(std::find(network->enumerated.begin(), network->enumerated.end(), L"WORKGROUP"),
              network->enumerated.end());
    auto got = rows.ByMac();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[kMacSelf][kHTYPE], L"LocalHost");
    EXPECT_EQ(got[kMacSelf][kNET], self);
    EXPECT_EQ(got[kMacSelf][kIPV4], L"127.0.0.1");
    EXPECT_EQ(got[kMac2][kHTYPE], L"RemoteHost");
    EXPECT_EQ(got[kMac2][kNET], L"PC2");
    EXPECT_EQ(got[kMac2][kDOMAIN], L"WORKGROUP");
    EXPECT_EQ(got[kMacPrinter][kHTYPE], L"NetWorkDevice");
    EXPECT_EQ(got[kMacPrinter][kDOMAIN], L"OFFICE");
    for (auto& [mac, row] : got) EXPECT_FALSE(row[kDATE].empty()) << STRING::ToUtf8(mac);
    // Details are asked of the host that answered on 135, 445 or 139 only.
    EXPECT_EQ(got[kMacSelf][kUSER], L"alice");
    EXPECT_EQ(got[kMac2][kUSER], L"");
    // The printer went to the device cache, which now counts as filled.
    EXPECT_TRUE(SYSTEM::IsDeviceCacheFilled());
    auto cached = HostCacheManager::GetAll();
    ASSERT_EQ(cached.size(), 1u);
    EXPECT_EQ(cached[0]->mac, kMacPrinter);
    EXPECT_EQ(cached[0]->ipv4, L"127.0.0.9");
    EXPECT_EQ(timedOut.load(), 0);
}

TEST_F(WkgrpSearch, AFilledDeviceCacheReplacesTheDiscovery) {
    WkgrpSearchArgs args = Args();
    args.enumDeviceNames = true;
    ASSERT_TRUE(Run<WnfWkgrpSearcher>(args));
    ASSERT_TRUE(SYSTEM::IsDeviceCacheFilled());
    const size_t discoveriesBefore = discovery->created;

    WkgrpRows second;
    args.list = second.list.get();
    args.useDeviceCache = true;
    ASSERT_TRUE(Run<WnfWkgrpSearcher>(args));
    EXPECT_EQ(discovery->created, discoveriesBefore);
    auto got = second.ByMac();
    EXPECT_EQ(got.size(), 2u);  // this computer and the cached printer
    EXPECT_EQ(got[kMacPrinter][kHTYPE], L"NetWorkDevice");
    EXPECT_EQ(got[kMacSelf][kHTYPE], L"LocalHost");

    // Without device names neither the cache nor a discovery is used.
    WkgrpRows third;
    args.list = third.list.get();
    args.enumDeviceNames = false;
    ASSERT_TRUE(Run<WnfWkgrpSearcher>(args));
    EXPECT_EQ(discovery->created, discoveriesBefore);
    EXPECT_EQ(third.ByMac().size(), 1u);
}

TEST_F(WkgrpSearch, AnExistingRowIsUpdatedOnlyWithOverwrite) {
    for (bool overwrite : {false, true}) {
        WkgrpRows list;
        {
            auto row = list.list->AddRow(kMAC, kMacSelf);
            ASSERT_TRUE(row);
            row->Cell(kIPV4)->SetValue(L"127.0.0.1");
            row->Cell(kDOMAIN)->SetValue(L"OLDGROUP");
        }
        WkgrpSearchArgs args = Args();
        args.list = list.list.get();
        args.overwrite = overwrite;
        ASSERT_TRUE(Run<WnfWkgrpSearcher>(args));
        auto got = list.ByMac();
        EXPECT_EQ(got.size(), 1u) << overwrite;
        EXPECT_EQ(got[kMacSelf][kNET], overwrite ? self : L"") << overwrite;
        EXPECT_EQ(got[kMacSelf][kHTYPE], overwrite ? L"LocalHost" : L"") << overwrite;
        EXPECT_EQ(got[kMacSelf][kDATE].empty(), !overwrite) << overwrite;
        EXPECT_EQ(got[kMacSelf][kDOMAIN], L"OLDGROUP") << overwrite;  // a written domain stays
    }
}

TEST_F(WkgrpSearch, DiscoveryAloneRowsComputersAndCachesDevices) {
    WkgrpSearchArgs args = Args();
    args.wsd = true;
    ASSERT_TRUE(Run<WsdWkgrpSearcher>(args));
    auto got = rows.ByMac();
    // Devices other than computers go to the cache only.
    EXPECT_EQ(got.size(), 2u);
    EXPECT_EQ(got.count(kMacPrinter), 0u);
    EXPECT_EQ(got[kMac2][kNET], L"PC2");
    EXPECT_EQ(got[kMac2][kHTYPE], L"RemoteHost");
    EXPECT_EQ(got[kMacSelf][kHTYPE], L"LocalHost");
    EXPECT_EQ(HostCacheManager::GetAll().size(), 1u);
    EXPECT_TRUE(SYSTEM::IsDeviceCacheFilled());
    // Nothing of the provider tree was asked.
    EXPECT_TRUE(network->enumerated.empty());
}

TEST_F(WkgrpSearch, AOneThreadPoolEndsWhileAHostAnswersAndDevicesMerge) {
    Listener local("127.0.0.1", 445);
    ASSERT_TRUE(local.ok);
    WkgrpSearchArgs args = Args();
    args.threadMax = 1;
    args.enumDeviceNames = true;
    ASSERT_TRUE(Run<WnfWkgrpSearcher>(args));
    auto got = rows.ByMac();
    EXPECT_EQ(got.size(), 3u);
    EXPECT_EQ(got[kMacSelf][kUSER], L"alice");
}

TEST_F(WkgrpSearch, CancelEndsTheSearchWithTheRowsSoFar) {
    network->tree[L""] = {Container(L"WORKGROUP"), Container(L"SLOW")};
    network->tree[L"SLOW"] = {Server(L"PC3")};
    SYSTEM::UniqueHandle gate(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    network->gate = gate.get();
    network->gated = {L"SLOW"};
    WkgrpSearchArgs args = Args();
    args.enumDeviceNames = true;
    const ULONGLONG begun = GetTickCount64();
    ASSERT_TRUE(Run<WnfWkgrpSearcher>(args, [&](SearchThread& thread) {
        // This computer's row is there while SLOW is still being enumerated.
        for (int i = 0; i < 1000 && rows.ByMac().count(kMacSelf) == 0; ++i) Sleep(10);
        EXPECT_TRUE(thread.Cancel());
        SetEvent(gate.get());
    }));
    EXPECT_LT(GetTickCount64() - begun, 10000u);
    auto got = rows.ByMac();
    EXPECT_EQ(got[kMacSelf][kHTYPE], L"LocalHost");
    // The discovered devices wait for the enumeration, which was cancelled.
    EXPECT_EQ(got.count(kMac2), 0u);
    EXPECT_EQ(got.count(kMacPrinter), 0u);
    EXPECT_FALSE(SYSTEM::IsDeviceCacheFilled());
}

TEST(WkgrpSearchSettings, DeviceNamesNeedAnEmptyGroupAndTheCacheAFilledOne) {
    struct Case {
        const char* name;
        std::wstring group;
        bool enumNames, noCache, wsd, filled;
        bool wantNames, wantCache;
    };
    const Case cases[] = {
        {"whole network", L"", true, false, false, true, true, true},
        {"group given", L"OFFICE", true, false, false, true, false, true},
        {"cache refused", L"", true, true, false, true, true, false},
        {"cache not filled", L"", true, false, false, false, true, false},
        {"discovery search", L"", true, false, true, true, true, false},
    };
    for (const auto& c : cases) {
        SelConf conf;
        conf.GROUP()->Value() = c.group;
        conf.EnumNtwkDeviceName()->Value() = c.enumNames;
        conf.NoCacheNtwkDevice()->Value() = c.noCache;
        conf.FindWkgrpFunc()->Value() = c.wsd ? FINDWKGRP_WSD : FINDWKGRP_NETWORK;
        conf.WSDTimeout()->Value() = 3;
        conf.AddResult()->Value() = true;
        conf.OverwriteResult()->Value() = false;
        SYSTEM::SetDeviceCacheFilled(c.filled);
        const WkgrpSearchArgs a = MakeWkgrpSearchArgs(conf);
        EXPECT_EQ(a.enumDeviceNames, c.wantNames) << c.name;
        EXPECT_EQ(a.useDeviceCache, c.wantCache) << c.name;
        EXPECT_EQ(a.wsd, c.wsd) << c.name;
        EXPECT_EQ(a.wsdTimeoutMs, 3000) << c.name;
        EXPECT_FALSE(a.overwrite) << c.name;
        EXPECT_EQ(a.provider, L"Microsoft Windows Network") << c.name;
    }
    SYSTEM::SetDeviceCacheFilled(false);
    SelConf conf;
    conf.FindType()->Value() = FINDTYPE_WORKGROUP;
    auto search = CreateSearch(conf);
    ASSERT_TRUE(search);
    EXPECT_EQ(search->GetSearchType(), 0);
    EXPECT_EQ(search->GetIpType(), 0);
}
