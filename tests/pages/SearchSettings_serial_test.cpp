// The search settings window shown for real in a harness frame: tab
// switches, the input checks of every page, the search hand-over, the
// display settings, the workgroup list and the address range editor.

#include <gtest/gtest.h>

#include "foundation/ServiceSlot.h"
#include "PagesTestSupport.h"

#include <commctrl.h>

#include "foundation/CommandRunner.h"
#include "foundation/ScopeExit.h"
#include "foundation/window/BaseMdiChild.h"
#include "foundation/window/EnterKey.h"
#include "foundation/window/ListBase.h"
#include "foundation/window/WindowUtil.h"
#include "resources/settings_ids.h"
#include "settings/pages/DisplayOrderDialog.h"
#include "settings/pages/HostDialog.h"
#include "settings/pages/IPScopeDialog.h"
#include "settings/pages/PingDialog.h"
#include "settings/pages/SearchMethodDialog.h"
#include "settings/pages/SelectDlg.h"
#include "settings/pages/Smb1Probe.h"
#include "settings/pages/SubDlg.h"

using namespace PAGES;

namespace {

const char kSettings[] =
    "[Corvale]\r\nFindType=0\r\nThreadMax=128\r\nLineMax=50\r\nAddResult=1\r\nOverwriteResult=0\r\n"
    "[WindowsSearch]\r\nFindWkgrpFunc=2\r\nEnumNtwkDeviceName=1\r\nWSDTimeout=30\r\nNoCacheNtwkDevice=0\r\n"
    "[IpSearch]\r\nIPTYPE=0\r\nPingTimeOut=200\r\nPingTTL=16\r\nPingInterval=5\r\nPings=1\r\nDNS=1\r\nArp=0\r\n"
    "[SearchRange]\r\nRngeIpv4_1=0,192.168.10.0/24\r\nRngeIpv6_1=0,fd00::/120\r\n"
    "[RouteSearch]\r\nToAddress=192.168.10.1\r\nTracertTimeOut=3000\r\nTracertTTL=20\r\nTracertDNS=1\r\n"
    "[ListViewOrder]\r\nmain=IPV4,NET,MAC\r\nalt=IPV4,OS\r\n";

bool g_enterDown = false;
bool FakeEnter() { return g_enterDown; }

class SearchSettingsWindow : public ::testing::Test {
protected:
    void SetUp() override {
        g_enterDown = false;
        BaseMdiChild::SetDefaultOwner(&frame);
    }
    void TearDown() override {
        Close();
        BaseMdiChild::SetDefaultOwner(nullptr);
    }
    void Open() {
        window = SubDlg::Open(&main, frame.Client());
        ASSERT_NE(window, nullptr);
        host = window->Host();
        ASSERT_NE(host, nullptr);
        Load();
    }
    void Load() {
        window->LoadConf(LoadIniAsObjectVar(settings.Path()));
        PumpMessages(100);
    }
    void Close() {
        if (main.windows.count(7000)) {
            SendMessageW(frame.Client(), WM_MDIDESTROY, reinterpret_cast<WPARAM>(window->Handle()), 0);
            PumpMessages();
        }
        window = nullptr;
        host = nullptr;
    }
    HWND Tab() const { return GetDlgItem(host->Handle(), IDC_SELECT_TAB); }
    int CurrentTab() const { return static_cast<int>(SendMessageW(Tab(), TCM_GETCURSEL, 0, 0)); }
    HWND PageWindow(int index) const { return host->Page(index)->Handle(); }
    SearchMethodDialog* Method() const { return dynamic_cast<SearchMethodDialog*>(host->Page(0)); }
    DisplayOrderDialog* Order() const { return dynamic_cast<DisplayOrderDialog*>(host->Page(1)); }
    HWND Sub(int type) const { return Method()->SubPage(type)->Handle(); }
    void ChooseType(int type) { SelectCombo(PageWindow(0), IDC_METHOD_TYPE, type); }
    void Search() { Click(host->Handle(), IDC_SELECT_SEARCH); }

    TempSettings settings{kSettings};
    // Larger than the program's frame: the font Wine puts in place of the
    // dialogs' font is larger than the system's own.
    TestFrame frame{1240, 980};
    FakeMain main;
    std::shared_ptr<FakeWorkgroups> workgroups = std::make_shared<FakeWorkgroups>();
    bool smb1 = true;
    SYSTEM::ScopedSlot<SYSTEM::EnterKeySlot> _enterKey{&FakeEnter};
    SYSTEM::ScopedSlot<SYSTEM::Smb1ProbeSlot> _smb1Probe{[this](const std::atomic<bool>*) {
        probeThread = GetCurrentThreadId();
        return smb1;
    }};
    SYSTEM::ScopedSlot<IP::WorkgroupSourceSlot> _workgroups{workgroups};
    std::atomic<DWORD> probeThread{0};
    SubDlg* window = nullptr;
    SelectDlg* host = nullptr;
};

}  // namespace

TEST_F(SearchSettingsWindow, ThreadCountOfFiveKeepsTheTabWithItsMessage) {
    Open();
    EXPECT_EQ(main.windows.count(7000), 1u);
    ClickTab(Tab(), 1);
    ASSERT_EQ(CurrentTab(), 1);
    EXPECT_TRUE(IsWindowVisible(PageWindow(1)));
    EXPECT_FALSE(IsWindowVisible(PageWindow(0)));
    EXPECT_EQ(SendDlgItemMessageW(PageWindow(1), IDC_ORDER_THREADS, EM_GETLIMITTEXT, 0, 0), 4);

    SetText(PageWindow(1), IDC_ORDER_THREADS, L"5");
    BoxWatcher boxes;
    boxes.ScreenshotNext(L"pages_thread_count_message.png");
    ClickTab(Tab(), 0);
    PumpMessages(200);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, L"同時に実行する検索スレッドの上限スレッド数は\n数値(10～1024)を入力してください。");
    EXPECT_EQ(boxes.boxes[0].caption, L"検索設定");
    EXPECT_EQ(CurrentTab(), 1);
    EXPECT_TRUE(IsWindowVisible(PageWindow(1)));
    EXPECT_EQ(GetFocus(), GetDlgItem(PageWindow(1), IDC_ORDER_THREADS));

    SetText(PageWindow(1), IDC_ORDER_THREADS, L"10");
    ClickTab(Tab(), 0);
    PumpMessages(100);
    EXPECT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(CurrentTab(), 0);
    EXPECT_TRUE(IsWindowVisible(PageWindow(0)));
}

TEST_F(SearchSettingsWindow, EveryCheckMessageWordForWordAndNoSearch) {
    Open();
    struct Case {
        int type;  // search type chosen first, -1 none
        int page;  // 0 method page (sub-page of the type), 1 display page
        int control;
        const wchar_t* text;
        const wchar_t* message;
    };
    const Case cases[] = {
        {0, 0, IDC_HOST_TIMEOUT, L"0", L"ネットワーク機器検索のタイムアウトには数値(1～999)を入力してください。"},
        {1, 0, IDC_PING_TIMEOUT, L"0", L"PINGのタイムアウトには数値(1～9999)を入力してください。"},
        {1, 0, IDC_PING_TTL, L"256", L"PINGのTTLには数値(1～255)を入力してください。"},
        {1, 0, IDC_PING_INTERVAL, L"", L"PINGの間隔には数値(1～9999)を入力してください。"},
        {2, 0, IDC_ROUTE_TIMEOUT, L"0", L"ルートのタイムアウトには数値(1～9999)を入力してください。"},
        {2, 0, IDC_ROUTE_TTL, L"256", L"ルートのTTLには数値(1～255)を入力してください。"},
        {2, 0, IDC_ROUTE_TARGET, L"a b",
         L"対象ホストの入力内容に誤りがあります。\n使用できない文字や、文字数(1～63文字)を確認してください。"},
        {2, 0, IDC_ROUTE_TARGET, L"",
         L"対象ホストの入力内容に誤りがあります。\n使用できない文字や、文字数(1～63文字)を確認してください。"},
        {-1, 1, IDC_ORDER_THREADS, L"1025",
         L"同時に実行する検索スレッドの上限スレッド数は\n数値(10～1024)を入力してください。"},
        {-1, 1, IDC_ORDER_LINES, L"0", L"1ページあたりの表示行数の上限行数は数値(1～256)を入力してください。"},
        {-1, 1, IDC_ORDER_NAME, L"", L"表示設定が未入力です。"},
        {-1, 1, IDC_ORDER_NAME, L"a=b", L"表示設定には [ ] = を含まない文字列を入力してください。"},
        {-1, 1, IDC_ORDER_NAME, L";x", L"表示設定には先頭の ; や前後の空白を含まない文字列を入力してください。"},
        {-1, 1, IDC_ORDER_NAME, L" x", L"表示設定には先頭の ; や前後の空白を含まない文字列を入力してください。"},
        {-1, 1, IDC_ORDER_NAME, L"x ", L"表示設定には先頭の ; や前後の空白を含まない文字列を入力してください。"},
    };
    BoxWatcher boxes;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "control " << c.control << " text '" << STRING::ToUtf8(c.text) << "'");
        Load();
        if (c.type >= 0) ChooseType(c.type);
        HWND page = c.page == 0 ? Sub(c.type) : PageWindow(1);
        SetText(page, c.control, c.text);
        size_t before = boxes.boxes.size();
        Search();
        PumpMessages(100);
        ASSERT_EQ(boxes.boxes.size(), before + 1);
        EXPECT_EQ(boxes.LastText(), c.message);
        HWND control = GetDlgItem(page, c.control);
        EXPECT_TRUE(GetFocus() == control || IsChild(control, GetFocus()));  // a combo's edit box
    }
    // No shown item at all.
    Load();
    Click(PageWindow(1), IDC_ORDER_HIDE_ALL);
    Search();
    PumpMessages(100);
    EXPECT_EQ(boxes.LastText(), L"表示内容がありません。");
    EXPECT_TRUE(main.received.empty());
}

TEST_F(SearchSettingsWindow, SearchHandsTheConfigurationOfThePageValues) {
    Open();
    ChooseType(FINDTYPE_PING);
    EXPECT_TRUE(IsWindowVisible(Sub(FINDTYPE_PING)));
    EXPECT_FALSE(IsWindowVisible(Sub(FINDTYPE_WORKGROUP)));
    SetText(Sub(1), IDC_PING_TIMEOUT, L"500");
    SetText(Sub(1), IDC_PING_TTL, L"64");
    SetText(Sub(1), IDC_PING_INTERVAL, L"0");
    Click(Sub(1), IDC_PING_DNS);  // off
    Click(Sub(1), IDC_PING_ARP);  // on
    SetText(PageWindow(1), IDC_ORDER_THREADS, L"64");
    SetText(PageWindow(1), IDC_ORDER_LINES, L"100");
    Click(PageWindow(1), IDC_ORDER_OVERWRITE);  // on
    // "OS" moved to the shown list of the set "main".
    HWND hidden = GetDlgItem(PageWindow(1), IDC_ORDER_HIDDEN);
    int os = static_cast<int>(SendMessageW(hidden, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                           reinterpret_cast<LPARAM>(L"OS")));
    ASSERT_GE(os, 0);
    SendMessageW(hidden, LB_SETCURSEL, static_cast<WPARAM>(os), 0);
    SendMessageW(PageWindow(1), WM_COMMAND, MAKEWPARAM(IDC_ORDER_HIDDEN, LBN_SELCHANGE), reinterpret_cast<LPARAM>(hidden));
    Click(PageWindow(1), IDC_ORDER_SHOW);

    BoxWatcher boxes;
    Search();
    PumpMessages(100);
    EXPECT_TRUE(boxes.boxes.empty());  // a mouse click asks nothing
    ASSERT_EQ(main.received.size(), 1u);

    // The pages' values over the settings shown: the hidden workgroup and
    // route pages keep the file's values, not the defaults.
    SelConf expected(LoadIniAsObjectVar(settings.Path()));
    expected.FindType()->Value() = FINDTYPE_PING;
    expected.IPTYPE()->Value() = IPTYPE_IPV4;
    expected.PingTimeOut()->Value() = 500;
    expected.PingTTL()->Value() = 64;
    expected.PingInterval()->Value() = 0;
    expected.DNS()->Value() = false;
    expected.Arp()->Value() = true;
    expected.Pings()->Value() = true;
    expected.SearchRange(IPTYPE_IPV4)->Value() = {{0, L"192.168.10.0/24"}};
    expected.SearchRange(IPTYPE_IPV6)->Value() = {{0, L"fd00::/120"}};
    expected.ThreadMax()->Value() = 64;
    expected.LineMax()->Value() = 100;
    expected.AddResult()->Value() = true;
    expected.OverwriteResult()->Value() = true;
    expected.ListViewOrder()->Value() = {
        {L"main", {DispItemID::IPV4, DispItemID::NET, DispItemID::MAC, DispItemID::OS}},
        {L"alt", {DispItemID::IPV4, DispItemID::OS}}};
    expected.IsDispOverwriting()->Value() = true;
    expected.IsDispChanged()->Value() = true;
    auto tree = std::make_shared<ObjectVar>();
    expected.Save(tree);
    EXPECT_EQ(main.received[0]->ToText(), tree->ToText());
    EXPECT_EQ(GetIniText(main.received[0], L"RouteSearch", L"ToAddress", L"?"), L"192.168.10.1");
    EXPECT_EQ(GetIniText(main.received[0], L"WindowsSearch", L"WSDTimeout", L"?"), L"30");

    // With Enter held the search is confirmed first; "いいえ" stops it.
    g_enterDown = true;
    boxes.Queue(IDNO);
    Search();
    PumpMessages(100);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, L"検索を開始します。\nよろしいですか？");
    EXPECT_EQ(boxes.boxes[0].caption, L"検索設定");
    EXPECT_EQ(main.received.size(), 1u);
}

TEST_F(SearchSettingsWindow, RangeEditorRefusesTooManyAddressesAndKeepsTheList) {
    Open();
    ChooseType(FINDTYPE_PING);
    HWND ping = Sub(FINDTYPE_PING);
    auto lines = [](HWND dialog, int id) { return static_cast<int>(SendDlgItemMessageW(dialog, id, LB_GETCOUNT, 0, 0)); };
    EXPECT_EQ(lines(ping, IDC_PING_RANGES), 1);

    BoxWatcher boxes;
    Script script;
    HWND editor = nullptr;
    std::vector<std::wstring> seen;
    auto add = [&](const wchar_t* text, bool exclude) {
        script.Add([&, text, exclude] {
            editor = FindDialog(L"調査範囲編集");
            ASSERT_NE(editor, nullptr);
            Click(editor, exclude ? IDC_SCOPE_EXCLUDE : IDC_SCOPE_TARGET);
            SetText(editor, IDC_SCOPE_TEXT, text);
            Click(editor, IDC_SCOPE_ADD);
            seen.push_back(boxes.LastText());
            boxes.boxes.clear();
        });
    };
    script.Add([&] {
        editor = FindDialog(L"調査範囲編集");
        ASSERT_NE(editor, nullptr);
        SaveScreenshot(L"pages_range_editor.png");
        HWND list = GetDlgItem(editor, IDC_SCOPE_LIST);
        SendMessageW(list, LB_SETCURSEL, 0, 0);
        SendMessageW(editor, WM_COMMAND, MAKEWPARAM(IDC_SCOPE_LIST, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
        EXPECT_EQ(SYSTEM::GetWindowTextString(GetDlgItem(editor, IDC_SCOPE_ADD)), L"更　新");
        Click(editor, IDC_SCOPE_DELETE);
        EXPECT_EQ(lines(editor, IDC_SCOPE_LIST), 0);
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(editor, IDC_SCOPE_ADD)));
    });
    add(L"10.0.0.0/8", false);
    add(L"192.168.10.0/24", false);
    add(L"192.168.10.0/24", true);
    add(L"192.168.10.0/24", false);
    script.Add([&] {
        EXPECT_EQ(lines(editor, IDC_SCOPE_LIST), 1);
        Click(editor, IDC_SCOPE_CANCEL);
    });
    script.Start();
    Click(ping, IDC_PING_EDIT);
    EXPECT_TRUE(script.Run(1000));
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0], L"検索対象のIPアドレス件数は65,536件以下にしてください。");
    EXPECT_EQ(seen[1], L"");  // added
    EXPECT_EQ(seen[2], L"設定した調査範囲には検索対象が存在しません。");
    EXPECT_EQ(seen[3], L"入力した設定は既に存在します。");
    EXPECT_EQ(lines(ping, IDC_PING_RANGES), 1);

    // A range that fits is added and confirmed: the page shows it and the
    // search reports the changed scope.
    Script second;
    second.Add([&] {
        editor = FindDialog(L"調査範囲編集");
        ASSERT_NE(editor, nullptr);
        Click(editor, IDC_SCOPE_EXCLUDE);
        SetText(editor, IDC_SCOPE_TEXT, L"192.168.10.0/28");
        Click(editor, IDC_SCOPE_ADD);
        EXPECT_EQ(lines(editor, IDC_SCOPE_LIST), 2);
        Click(editor, IDC_SCOPE_OK);
    });
    second.Start();
    Click(ping, IDC_PING_EDIT);
    EXPECT_TRUE(second.Run(1000));
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(lines(ping, IDC_PING_RANGES), 2);
    Search();
    PumpMessages(100);
    ASSERT_EQ(main.received.size(), 1u);
    EXPECT_EQ(GetIniText(main.received[0], L"", L"__IS_SCOPE_CHANGING", L"?"), L"1");
    EXPECT_EQ(GetIniText(main.received[0], L"SearchRange", L"RngeIpv4_2", L"?"), L"1,192.168.10.0/28");
}

TEST_F(SearchSettingsWindow, DisplaySettingsSaveAndDeleteGoThroughTheMainWindow) {
    Open();
    HWND order = PageWindow(1);
    BoxWatcher boxes;
    SetText(order, IDC_ORDER_NAME, L"new");
    Click(order, IDC_ORDER_SAVE);
    PumpMessages(100);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, L"表示設定 new を保存します。\nよろしいですか？");
    EXPECT_EQ(boxes.boxes[0].caption, L"検索設定");
    ASSERT_EQ(main.received.size(), 1u);
    EXPECT_EQ(GetIniText(main.received[0], L"", L"__NEEDS_SEARCH", L"?"), L"0");
    ASSERT_EQ(main.reports.size(), 1u);  // a new name is not asked about
    EXPECT_EQ(main.reports[0].text, L"表示設定を保存しました。");
    EXPECT_EQ(settings.Read(L"ListViewOrder", L"new"), L"IPV4,NET,MAC");
    EXPECT_EQ(settings.Read(L"ListViewOrder", L"alt"), L"IPV4,OS");
    ASSERT_EQ(Order()->Sets().size(), 3u);
    EXPECT_EQ(std::get<0>(Order()->Sets().front()), L"new");

    // Deleting "alt", declined: the page keeps it; accepted: it is gone.
    SetText(order, IDC_ORDER_NAME, L"alt");
    main.answer = IDNO;
    Click(order, IDC_ORDER_DELETE);
    PumpMessages(100);
    EXPECT_EQ(main.reports.back().text, L"表示設定を削除します。\nよろしいですか？");
    EXPECT_EQ(Order()->Sets().size(), 3u);
    EXPECT_EQ(settings.Read(L"ListViewOrder", L"alt"), L"IPV4,OS");
    main.answer = IDYES;
    SetText(order, IDC_ORDER_NAME, L"alt");
    Click(order, IDC_ORDER_DELETE);
    PumpMessages(100);
    EXPECT_EQ(main.reports.back().text, L"表示設定を削除しました。");
    EXPECT_EQ(settings.Read(L"ListViewOrder", L"alt"), L"?");
    EXPECT_EQ(Order()->Sets().size(), 2u);

    // A name the settings file would mangle is refused before anything.
    size_t received = main.received.size();
    SetText(order, IDC_ORDER_NAME, L";hidden");
    Click(order, IDC_ORDER_SAVE);
    PumpMessages(100);
    EXPECT_EQ(boxes.LastText(), L"表示設定には先頭の ; や前後の空白を含まない文字列を入力してください。");
    EXPECT_EQ(main.received.size(), received);
}

TEST_F(SearchSettingsWindow, WorkgroupNamesArriveFromTheCacheThreadOnceEach) {
    Open();
    HWND hostPage = Sub(FINDTYPE_WORKGROUP);
    HWND groups = GetDlgItem(hostPage, IDC_HOST_GROUP);
    EXPECT_EQ(SendMessageW(groups, CB_GETCOUNT, 0, 0), 1);
    workgroups->Deliver({L"WORKGROUP", L"SALES"}, false);
    workgroups->Deliver({L"SALES", L"sales", L"LAB"}, true);
    PumpMessages(100);
    std::vector<std::wstring> names;
    for (int i = 0; i < SendMessageW(groups, CB_GETCOUNT, 0, 0); ++i) names.push_back(WINDOW::ComboBox(groups).GetText(i));
    EXPECT_EQ(names, (std::vector<std::wstring>{L"全てのワークグループ/ドメイン", L"WORKGROUP", L"SALES", L"LAB"}));

    SelectCombo(hostPage, IDC_HOST_GROUP, 2);
    Search();
    PumpMessages(100);
    ASSERT_EQ(main.received.size(), 1u);
    EXPECT_EQ(GetIniText(main.received[0], L"WindowsSearch", L"GROUP", L"?"), L"SALES");
    EXPECT_EQ(GetIniText(main.received[0], L"WindowsSearch", L"FindWkgrpFunc", L"?"), L"2");

    // Closing the window cancels the request; a late callback reaches no page.
    Close();
    EXPECT_GE(workgroups->cancels, 1);
    workgroups->Deliver({L"LATE"}, true, true);
    PumpMessages(100);
}

// The workgroup page's hand-over while the list is being made. Names handed
// over from another thread while the page's thread is busy come in their
// order, once each, and the end of the request after them hides the stop
// button. A thread that goes on handing names over while the page closes
// never waits for the page, and its late callbacks reach neither the closed
// page nor the page opened after it, which takes its own.
TEST_F(SearchSettingsWindow, WorkgroupHandOverKeepsItsOrderEndsTheWaitAndStopsWithThePage) {
    workgroups->busy = true;
    Open();
    HWND hostPage = Sub(FINDTYPE_WORKGROUP);
    HWND groups = GetDlgItem(hostPage, IDC_HOST_GROUP);
    auto listed = [&groups] {
        std::vector<std::wstring> names;
        for (int i = 1; i < SendMessageW(groups, CB_GETCOUNT, 0, 0); ++i)
            names.push_back(WINDOW::ComboBox(groups).GetText(i));
        return names;
    };
    auto shown = [&hostPage](int id) {
        return (GetWindowLongW(GetDlgItem(hostPage, id), GWL_STYLE) & WS_VISIBLE) != 0;
    };
    SelectCombo(hostPage, IDC_HOST_METHOD, 1);  // Windows Networking Function
    ASSERT_TRUE(shown(IDC_HOST_STOP));
    ASSERT_FALSE(IsWindowEnabled(groups));

    // 200 batches: each name of the list, then the one before it again.
    const auto callbacks = workgroups->Callbacks();
    std::vector<std::wstring> expected;
    for (int i = 0; i < 200; ++i) expected.push_back(L"G" + std::to_wstring(i));
    workgroups->busy = false;
    std::thread([&] {
        for (size_t i = 0; i < expected.size(); ++i) {
            std::list<std::wstring> batch{expected[i], expected[i > 0 ? i - 1 : 0]};
            callbacks.first(batch);
        }
        callbacks.second();
    }).join();
    PumpMessages(100);
    EXPECT_EQ(listed(), expected);
    EXPECT_FALSE(shown(IDC_HOST_STOP));
    EXPECT_FALSE(shown(IDC_HOST_BUSY));
    EXPECT_TRUE(IsWindowEnabled(groups));

    // The page closes while a thread hands names over, one about every
    // millisecond, as a source that has not seen the cancel yet.
    std::atomic<bool> stop{false};
    std::atomic<int> handed{0};
    std::thread late([&stop, &handed, callbacks] {
        for (int i = 0; !stop.load(); ++i) {
            std::list<std::wstring> batch{L"L" + std::to_wstring(i)};
            callbacks.first(batch);
            handed.fetch_add(1);
            Sleep(1);
        }
        callbacks.second();
    });
    // Stopped and joined however the test leaves, an assertion's return
    // included.
    SYSTEM::ScopeExit endLate([&stop, &late] {
        stop = true;
        if (late.joinable()) late.join();
    });
    PumpUntil([&listed] { return listed().size() >= 210; });
    const std::vector<std::wstring> beforeClose = listed();
    ASSERT_GE(beforeClose.size(), 210u);
    for (size_t i = expected.size(); i < beforeClose.size(); ++i)
        EXPECT_EQ(beforeClose[i], L"L" + std::to_wstring(i - expected.size()));
    Close();
    // The page's thread takes no messages now: the thread goes on anyway.
    const int atClose = handed.load();
    for (DWORD start = GetTickCount(); handed.load() < atClose + 50 && GetTickCount() - start < 10000;) Sleep(5);
    EXPECT_GE(handed.load(), atClose + 50);
    stop = true;
    late.join();
    PumpMessages(100);

    Open();
    hostPage = Sub(FINDTYPE_WORKGROUP);
    groups = GetDlgItem(hostPage, IDC_HOST_GROUP);
    EXPECT_TRUE(listed().empty());
    std::thread([callbacks] {
        std::list<std::wstring> batch{L"OLD"};
        callbacks.first(batch);
        callbacks.second();
    }).join();
    workgroups->Deliver({L"NEW"}, true);
    PumpMessages(100);
    EXPECT_EQ(listed(), std::vector<std::wstring>{L"NEW"});
}

TEST_F(SearchSettingsWindow, WithoutTheSmb1ClientTheMethodIsWsDiscovery) {
    smb1 = false;
    Open();
    PumpMessages(300);
    HWND method = GetDlgItem(Sub(FINDTYPE_WORKGROUP), IDC_HOST_METHOD);
    EXPECT_EQ(SYSTEM::GetWindowTextString(method), L"WS-Discovery");
    EXPECT_FALSE(IsWindowEnabled(method));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(Sub(FINDTYPE_WORKGROUP), IDC_HOST_GROUP)));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(Sub(FINDTYPE_WORKGROUP), IDC_HOST_TIMEOUT)));
    // The probe ran on a thread of its own; its answer came by message.
    EXPECT_NE(probeThread.load(), 0u);
    EXPECT_NE(probeThread.load(), GetCurrentThreadId());
    // A later configuration with the network functions still shows them,
    // in the disabled combo.
    SelConf conf;
    conf.FindWkgrpFunc()->Value() = FINDWKGRP_NETWORK;
    Method()->SubPage(FINDTYPE_WORKGROUP)->ShowConf(conf);
    EXPECT_EQ(SYSTEM::GetWindowTextString(method), L"Windows Networking Function");
    EXPECT_FALSE(IsWindowEnabled(method));
}

TEST(AddressRangeCount, WholeRangesAreCountedWithoutWrapping) {
    struct Case {
        USHORT family;
        std::list<IP::IPScopeRecord> records;
        const wchar_t* message;  // empty: accepted
    };
    const Case cases[] = {
        {AF_INET, {{0, L"128.0.0.0/1"}}, L"検索対象のIPアドレス件数は65,536件以下にしてください。"},
        {AF_INET, {{0, L"255.255.0.0/16"}}, L""},
        {AF_INET, {{0, L"10.0.0.0/15"}}, L"検索対象のIPアドレス件数は65,536件以下にしてください。"},
        {AF_INET, {{0, L"10.0.0.0/8"}, {0, L"10.1.0.0/16"}}, L""},
        {AF_INET, {{0, L"10.0.0.0/24"}, {1, L"10.0.0.0/25"}, {1, L"10.0.0.128/25"}},
         L"設定した調査範囲には検索対象が存在しません。"},
    };
    for (const Case& c : cases) {
        std::wstring message;
        try {
            IPScopeDialog::CheckCount(c.family, c.records);
        } catch (const std::wstring& text) {
            message = text;
        }
        EXPECT_EQ(message, c.message) << STRING::ToUtf8(c.records.front().text);
    }
}

TEST(Smb1Probe, EndsWithinItsTimeLimitOffTheCallersThread) {
    // A command that would run for half a minute is ended after one second.
    std::wstring ping = SYSTEM::FindSystemProgram(L"ping");
    ASSERT_FALSE(ping.empty());
    ULONGLONG start = GetTickCount64();
    EXPECT_FALSE(SYSTEM::RunOutputProbe(L"\"" + ping + L"\" -n 30 127.0.0.1", L"QueryServiceConfig SUCCESS", 1000));
    EXPECT_LT(GetTickCount64() - start, 8000u);
    // The system's sc.exe answers (on this system without the service).
    start = GetTickCount64();
    SYSTEM::IsSmb1ClientConfigured();
    EXPECT_LT(GetTickCount64() - start, 10000u);
}

TEST_F(SearchSettingsWindow, Screenshots) {
    Open();
    // The child holds the whole page host.
    RECT client{}, dialog{};
    GetClientRect(window->Handle(), &client);
    GetWindowRect(host->Handle(), &dialog);
    EXPECT_EQ(client.right, dialog.right - dialog.left);
    EXPECT_EQ(client.bottom, dialog.bottom - dialog.top);
    for (int type : {0, 1, 2}) {
        ChooseType(type);
        PumpMessages(100);
        RedrawWindow(nullptr, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        SaveScreenshot(L"pages_method_" + std::to_wstring(type) + L".png");
    }
    ClickTab(Tab(), 1);
    PumpMessages(100);
    RedrawWindow(nullptr, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    SaveScreenshot(L"pages_display_order.png");
}

TEST_F(SearchSettingsWindow, LeavingAWrongValueIsCheckedOnlyWithinTheWindow) {
    Open();
    ChooseType(FINDTYPE_ROUTE);
    HWND route = Sub(FINDTYPE_ROUTE);
    HWND ttl = GetDlgItem(route, IDC_ROUTE_TTL);
    EXPECT_EQ(SendMessageW(ttl, EM_GETLIMITTEXT, 0, 0), 3);
    EXPECT_EQ(SendDlgItemMessageW(route, IDC_ROUTE_TARGET, EM_GETLIMITTEXT, 0, 0), 63);
    SetText(route, IDC_ROUTE_TTL, L"0");
    BoxWatcher boxes;
    // To "閉じる" or out of the window: no check.
    SetFocus(ttl);
    SetFocus(GetDlgItem(host->Handle(), IDC_SELECT_CLOSE));
    SetFocus(ttl);
    SetFocus(frame.Frame());
    PumpMessages(100);
    EXPECT_TRUE(boxes.boxes.empty());
    // To another control of the window: the message, and the focus back.
    SetFocus(ttl);
    SetFocus(GetDlgItem(route, IDC_ROUTE_TARGET));
    PumpMessages(100);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, L"ルートのTTLには数値(1～255)を入力してください。");
    EXPECT_EQ(GetFocus(), ttl);
    // The other sub-pages are not checked while the route type is chosen.
    SetText(route, IDC_ROUTE_TTL, L"30");
    SetText(Sub(FINDTYPE_PING), IDC_PING_TIMEOUT, L"0");
    boxes.boxes.clear();
    Search();
    PumpMessages(100);
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(main.received.size(), 1u);
}

TEST_F(SearchSettingsWindow, CloseAsksOnlyFromTheKeyboard) {
    Open();
    BoxWatcher boxes;
    g_enterDown = true;
    boxes.Queue(IDNO);
    Click(host->Handle(), IDC_SELECT_CLOSE);
    PumpMessages(100);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, L"キャンセルします。\nよろしいですか？");
    EXPECT_EQ(main.windows.count(7000), 1u);
    g_enterDown = false;
    Click(host->Handle(), IDC_SELECT_CLOSE);
    PumpMessages(100);
    EXPECT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(main.windows.count(7000), 0u);
    EXPECT_EQ(GetWindow(frame.Client(), GW_CHILD), nullptr);
    EXPECT_EQ(workgroups->cancels, 1);
}

TEST_F(SearchSettingsWindow, ChildAnswersTheQueryFollowsLoadsAndKeepsScrollBarsInStep) {
    Open();
    HWND child = window->Handle();
    // The query of the default button reaches the page host: "検　索".
    EXPECT_EQ(SendMessageW(child, WM_USER, 0, 0), static_cast<LRESULT>(0x534B0000 | IDC_SELECT_SEARCH));
    // Settings loaded while the window is open reach both pages.
    settings.dir.Write(L"corvale5.ini",
                       "[Corvale]\r\nFindType=2\r\nThreadMax=300\r\n[RouteSearch]\r\nToAddress=server01\r\n");
    Load();
    EXPECT_TRUE(IsWindowVisible(Sub(FINDTYPE_ROUTE)));
    EXPECT_EQ(SYSTEM::GetWindowTextString(GetDlgItem(Sub(FINDTYPE_ROUTE), IDC_ROUTE_TARGET)), L"server01");
    EXPECT_EQ(SYSTEM::GetWindowTextString(GetDlgItem(PageWindow(1), IDC_ORDER_THREADS)), L"300");
    EXPECT_EQ(SYSTEM::GetWindowTextString(GetDlgItem(PageWindow(1), IDC_ORDER_NAME)), L"表示内容");

    auto barShown = [this](LONG bar) {
        return (GetWindowLongPtrW(frame.Client(), GWL_STYLE) & bar) != 0;
    };
    RECT client{};
    GetClientRect(frame.Client(), &client);
    SetWindowPos(child, nullptr, client.right - 100, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_TRUE(barShown(WS_HSCROLL));
    SetWindowPos(child, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_FALSE(barShown(WS_HSCROLL));
    EXPECT_FALSE(frame.cascaded);  // moving a child ends the cascade
    Close();
    EXPECT_FALSE(barShown(WS_HSCROLL));
    EXPECT_FALSE(barShown(WS_VSCROLL));
}

TEST_F(SearchSettingsWindow, ValuesThePagesDoNotOfferShowAsTheDefaultsAndReadBackValid) {
    Open();
    auto selectedData = [](HWND dialog, int id) {
        const LRESULT index = SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0);
        return index < 0 ? -1 : static_cast<int>(SendDlgItemMessageW(dialog, id, CB_GETITEMDATA, index, 0));
    };
    struct Case {
        const char* lines;
        const wchar_t* section;
        const wchar_t* key;
        const wchar_t* saved;  // what the pages read back
    };
    const Case cases[] = {
        {"[Corvale]\r\nFindType=3\r\n", L"Corvale", L"FindType", L"0"},
        {"[Corvale]\r\nFindType=-1\r\n", L"Corvale", L"FindType", L"0"},
        {"[Corvale]\r\nFindType=1\r\n[IpSearch]\r\nIPTYPE=2\r\n", L"IpSearch", L"IPTYPE", L"0"},
        {"[Corvale]\r\nFindType=1\r\n[SearchRange]\r\nRngeIpv4_1=2,127.0.0.1\r\nRngeIpv4_2=1,127.0.0.9\r\n"
         "RngeIpv4_3=0,127.0.0.0/24\r\n",
         L"SearchRange", L"RngeIpv4_1", L"1,127.0.0.9"},
    };
    for (const Case& c : cases) {
        settings.dir.Write(L"corvale5.ini", c.lines);
        EXPECT_NO_THROW(Load()) << c.lines;
        EXPECT_NE(selectedData(PageWindow(0), IDC_METHOD_TYPE), -1) << c.lines;
        EXPECT_NE(selectedData(Sub(FINDTYPE_PING), IDC_PING_FAMILY), -1) << c.lines;
        auto tree = std::make_shared<ObjectVar>();
        EXPECT_NO_THROW(window->CheckConf()) << c.lines;
        EXPECT_NO_THROW(window->SaveConf(tree)) << c.lines;
        EXPECT_EQ(GetIniText(tree, c.section, c.key, L"?"), c.saved) << c.lines;
    }
    // The range of the unknown kind is left out; the other two are shown.
    EXPECT_EQ(SendDlgItemMessageW(Sub(FINDTYPE_PING), IDC_PING_RANGES, LB_GETCOUNT, 0, 0), 2);
}
