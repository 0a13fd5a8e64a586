// The search command runs a workgroup search over a recorded provider tree
// and announced devices into a new result window.

#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <optional>

#include "FakeAdapterSource.h"
#include "MainWindowRun.h"
#include "ProgramRun.h"
#include "TestSupport.h"
#include "app/MainDlg.h"
#include "results/ResultSchema.h"
#include "foundation/ThreadPool.h"
#include "net/FakeNetApi.h"
#include "net/FakeResolver.h"
#include "net/NetQueries.h"
#include "net/WorkgroupSource.h"
#include "results/SearchResultDlg.h"
#include "search/FakeDiscovery.h"
#include "search/FakeProviderTree.h"
#include "search/PropertyText.h"
#include "search/SearchThread.h"
#include "settings/SelConf.h"
#include "settings/ValueTree.h"
#include "window/TestFrame.h"

using namespace TESTS;

namespace {

std::vector<BYTE> Mac(std::initializer_list<BYTE> bytes) { return bytes; }

PropList Announced(const std::wstring& address, std::vector<BYTE> mac, const std::wstring& category,
                   const std::wstring& nameAndGroup, const std::wstring& domain) {
    PropList props = {{SEARCH::kPnpxIpAddress, PropValue::Text(address)},
                      {SEARCH::kPnpxPhysicalAddress, PropValue::Bytes(std::move(mac))},
                      {SEARCH::kPnpxDeviceCategory, PropValue::Text(category)}};
    if (!nameAndGroup.empty()) props.push_back({SEARCH::kComputerNameAndGroup, PropValue::Text(nameAndGroup)});
    if (!domain.empty()) props.push_back({SEARCH::kPnpxDomainName, PropValue::Text(domain)});
    return props;
}

}  // namespace

TEST(SearchCommand, AWorkgroupSearchFillsANewResultWindowWithHostsAndDevices) {
    ASSERT_TRUE(RESULTLIST::CreateResultSchema());
    const std::wstring self = IP::JoinInfo().computerName;
    ASSERT_FALSE(self.empty());
    auto network = std::make_shared<FakeProviderTree>();
    network->tree[L""] = {Container(L"WORKGROUP")};
    network->tree[L"WORKGROUP"] = {Server(L"PC2")};
    ScopedNetApi scopedNet{network};
    auto resolver = std::make_shared<FakeResolver>();
    resolver->forward[{AF_INET, self}] = {L"127.0.0.1"};
    ScopedResolver scopedResolver{resolver};
    auto source = std::make_shared<FakeAdapterSource>();
    source->adapters = {Adapter({L"127.0.0.1"})};
    ScopedAdapterSource scopedSource{source};
    auto discovery = std::make_shared<FakeDiscoveryApi>();
    FakeCategory wsd;
    wsd.devices = {
        Announced(L"127.0.0.9", Mac({0xAC, 0xDE, 0x48, 0, 0, 9}), L"Printers", L"", L"OFFICE"),
        Announced(L"127.0.0.2", Mac({0xAC, 0xDE, 0x48, 0, 0, 2}), L"Computers", L"PC2/x:WORKGROUP", L"")};
    discovery->categories[L"Provider\\Microsoft.Networking.WSD"] = wsd;
    ScopedDiscoveryApi scopedDiscovery{discovery};
    SYSTEM::SetDeviceCacheFilled(false);

    TempDir dir;
    const std::wstring settings = WriteSettings(
        dir,
        "FindType=0\r\nThreadMax=8\r\nLineMax=256\r\n[WindowsSearch]\r\nFindWkgrpFunc=2\r\nEnumNtwkDeviceName=1\r\n"
        "WSDTimeout=2\r\n[ListViewOrder]\r\norder1=NET,HTYPE,DOMAIN,MAC,IPV4,DATE\r\n");
    bool checked = false;
    RunMainWindow(settings, [&](HWND) {
        checked = true;
        MainDlg* main = MainDlg::Instance();
        SelConf conf(LoadIniAsObjectVar(settings));
        EXPECT_TRUE(main->FindNet(conf));
        auto* window = dynamic_cast<SearchResultDlg*>(main->Results().Last());
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->List()->CountRows(), 3);
        ASSERT_EQ(window->ItemCount(), 3);
        std::map<std::wstring, std::pair<std::wstring, std::wstring>> shown;  // name -> kind, domain
        for (int item = 0; item < 3; ++item)
            shown[ListItemText(window->ListHandle(), item, 0)] = {ListItemText(window->ListHandle(), item, 1),
                                                              ListItemText(window->ListHandle(), item, 2)};
        EXPECT_EQ(shown[self].first, L"LocalHost");
        EXPECT_EQ(shown[L"PC2"].first, L"RemoteHost");
        EXPECT_EQ(shown[L"PC2"].second, L"WORKGROUP");
        EXPECT_EQ(shown[L""].first, L"NetWorkDevice");
        EXPECT_EQ(shown[L""].second, L"OFFICE");
        EXPECT_TRUE(SYSTEM::IsDeviceCacheFilled());
        EXPECT_TRUE(IsWindowEnabled(window->MdiChildHandle()));
        SendMessageW(GetParent(window->MdiChildHandle()), WM_MDIMAXIMIZE,
                     reinterpret_cast<WPARAM>(window->MdiChildHandle()), 0);
        PumpMessages(300);
        SaveScreenshot(L"corvale5_workgroup_search.png");
    });
    EXPECT_TRUE(checked);
    SYSTEM::SetDeviceCacheFilled(false);
}

TEST(SearchCommand, ASearchThatCannotStartItsThreadsIsReportedOnceAndTheWindowsComeBack) {
    ASSERT_TRUE(RESULTLIST::CreateResultSchema());
    auto network = std::make_shared<FakeProviderTree>();
    ScopedNetApi scopedNet{network};
    auto source = std::make_shared<FakeAdapterSource>();
    source->adapters = {Adapter({L"127.0.0.1"})};
    ScopedAdapterSource scopedSource{source};

    const std::string workgroup = "FindType=0\r\nThreadMax=16\r\n[WindowsSearch]\r\nFindWkgrpFunc=1\r\n";
    const std::string route = "FindType=2\r\nThreadMax=16\r\n[RouteSearch]\r\nToAddress=127.0.0.1\r\n";
    struct Case {
        const char* name;
        std::string settings;
        bool noSearchThread;  // else no pool thread
    };
    const Case cases[] = {
        {"workgroup search, no search thread", workgroup, true},
        {"route search, no search thread", route, true},
        {"workgroup search, no pool thread", workgroup, false},
        {"route search, no pool thread", route, false},
    };
    constexpr WORD kRunSearch = 2999;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::wstring settings = WriteSettings(dir, c.settings);
        bool checked = false;
        RunMainWindow(settings, [&](HWND frame) {
            checked = true;
            MainDlg* main = MainDlg::Instance();
            SelConf conf(LoadIniAsObjectVar(settings));
            // The search runs from a command, as the search settings start it.
            int finished = -1;  // -1: FindNet did not return
            main->BindCommand({kRunSearch}, [&](WORD, LPARAM) { finished = main->FindNet(conf) ? 1 : 0; });
            SeenBox seen;
            {
                std::optional<SYSTEM::ScopedSlot<SearchThread::StartSlot>> noSearch;
                std::optional<SYSTEM::ScopedSlot<SYSTEM::ThreadPool::ThreadSetupSlot>> noPool;
                if (c.noSearchThread) noSearch.emplace([] { return false; });
                else noPool.emplace([](unsigned) { return false; });
                AnswerNextBox(&seen, IDOK);
                SendMessageW(frame, WM_COMMAND, kRunSearch, 0);
            }
            EXPECT_NE(finished, 1);
            EXPECT_TRUE(seen.seen);
            EXPECT_EQ(seen.text, L"予期しないエラーが発生しました。");
            // The program goes on: its menus and windows are usable again.
            EXPECT_FALSE(GetMenuState(GetMenu(frame), 0, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED));
            EXPECT_TRUE(IsWindowEnabled(frame));
            auto* window = dynamic_cast<SearchResultDlg*>(main->Results().Last());
            ASSERT_NE(window, nullptr);
            EXPECT_TRUE(IsWindowEnabled(window->MdiChildHandle()));
        });
        EXPECT_TRUE(checked);
    }
}
