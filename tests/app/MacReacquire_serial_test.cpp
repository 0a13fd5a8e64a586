// The main window's MAC re-acquisition over a result list of hosts in
// network namespaces: the MAC, vendor (from a maclist.ini made here) and
// virtual-machine columns are filled from the neighbour table, and the
// windows are enabled again after the run, after a cancel and after the
// result window was closed during the run.

#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

#include "MainWindowRun.h"
#include "NetnsHosts.h"
#include "ProgramRun.h"
#include "TestSupport.h"
#include "app/MainDlg.h"
#include "results/ResultSchema.h"
#include "foundation/ProgramState.h"
#include "foundation/StringUtil.h"
#include "foundation/UniqueHandle.h"
#include "foundation/window/Window.h"
#include "foundation/window/WindowUtil.h"
#include "net/AdapterSource.h"
#include "net/MacInfo.h"
#include "net/Ping.h"
#include "resources/resource_ids.h"
#include "resources/search_progress_ids.h"
#include "results/ResultColumns.h"
#include "results/SearchResultDlg.h"
#include "window/TestFrame.h"

using namespace TESTS;

namespace {

const std::wstring kStale = L"11-11-11-11-11-11";
const std::wstring kFixedMac = L"52-54-00-C0-07-02";  // 10.200.7.2, a virtual-machine prefix
const std::wstring kVendor = L"QEMU Virtual NIC";
// The router, the host behind it (not a neighbour), the silent host and the
// host with the fixed MAC.
const wchar_t* const kHosts[] = {L"10.200.1.2", L"10.200.2.2", L"10.200.3.2", L"10.200.7.2"};

int Col(DispItemID id) { return static_cast<int>(id); }

void WriteBytes(const std::wstring& path, const std::string& bytes) {
    std::ofstream out(path.c_str(), std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The platform's tables, with the ARP read held at a gate until a test lets
// it go.
class GatedPlatformSource : public IP::PlatformAdapterSource {
public:
    DWORD ReadIpNetTable(std::vector<MIB_IPNETROW>& out) override {
        SetEvent(reached.get());
        WaitForSingleObject(gate.get(), 20000);
        return IP::PlatformAdapterSource::ReadIpNetTable(out);
    }
    SYSTEM::UniqueHandle gate{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    SYSTEM::UniqueHandle reached{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
};

using ScopedSource = SYSTEM::ScopedSlot<IP::AdapterSourceSlot>;

HWND Toolbar(HWND frame) { return FindWindowExW(frame, nullptr, TOOLBARCLASSNAMEW, nullptr); }

// What the user can reach: the frame, the menu bar, the MAC menu item, the
// toolbar buttons and every MDI child.
struct UiState {
    bool frame = false, menuBar = false, macItem = false, macButton = false, listButton = false, children = false;
};

UiState ReadUiState(HWND frame) {
    UiState s;
    s.frame = IsWindowEnabled(frame) != FALSE;
    HMENU menu = GetMenu(frame);
    s.menuBar = true;
    for (int i = 0; i < GetMenuItemCount(menu); ++i)
        if (GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_GRAYED) s.menuBar = false;
    s.macItem = !(GetMenuState(menu, IDM_MAC_REACQUIRE, MF_BYCOMMAND) & MF_GRAYED);
    s.macButton = SendMessageW(Toolbar(frame), TB_ISBUTTONENABLED, IDT_MAC_REACQUIRE, 0) != 0;
    s.listButton = SendMessageW(Toolbar(frame), TB_ISBUTTONENABLED, IDT_LOAD_LIST, 0) != 0;
    s.children = true;
    HWND client = WINDOW::GetMdiClient();
    for (HWND child = GetWindow(client, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (!GetWindow(child, GW_OWNER) && !IsWindowEnabled(child)) s.children = false;
    return s;
}

void ExpectUsable(HWND frame, const char* when) {
    SCOPED_TRACE(when);
    PumpMessages(100);
    const bool macItem = true;
    const UiState s = ReadUiState(frame);
    EXPECT_TRUE(s.frame);
    EXPECT_TRUE(s.menuBar);
    EXPECT_EQ(s.macItem, macItem);
    EXPECT_EQ(s.macButton, macItem);
    EXPECT_TRUE(s.listButton);
    EXPECT_TRUE(s.children);
}

// A result window listing the hosts, each with a stale MAC text, shown and
// active.
SearchResultDlg* HostWindow(MainDlg* main) {
    SearchResultDlg* window = main->NewResultWindow(30);
    if (!window) return nullptr;
    RESULTLIST::SearchResultList* list = window->List();
    std::array<int, RESULTLIST::kHostColumns> positions;
    positions.fill(-1);
    int p = 0;
    for (DispItemID id : {DispItemID::IPV4, DispItemID::MAC, DispItemID::MAKER, DispItemID::VIRTUAL, DispItemID::NET})
        positions[Col(id)] = p++;
    list->mode = RESULTLIST::FIND_PING;
    if (!list->InitColumns(positions, RESULTLIST::DispItemTitles())) return nullptr;
    for (const wchar_t* host : kHosts) {
        auto row = list->AddRow(Col(DispItemID::IPV4), host);
        row->Cell(Col(DispItemID::MAC))->SetValue(kStale);
    }
    list->sortDirections[Col(DispItemID::IPV4)] = 1;
    list->SortBy(Col(DispItemID::IPV4));
    window->UpdatePageControls();
    SendMessageW(WINDOW::GetMdiClient(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(window->MdiChildHandle()), 0);
    main->UpdateResultMenus(true);
    return window;
}

// Address -> (MAC, vendor, mark) as the list view shows them.
std::map<std::wstring, std::vector<std::wstring>> Shown(SearchResultDlg* window) {
    std::map<std::wstring, std::vector<std::wstring>> shown;
    const auto& p = window->List()->positions;
    for (int item = 0; item < window->ItemCount(); ++item)
        shown[ListItemText(window->ListHandle(), item, p[Col(DispItemID::IPV4)])] = {
            ListItemText(window->ListHandle(), item, p[Col(DispItemID::MAC)]),
            ListItemText(window->ListHandle(), item, p[Col(DispItemID::MAKER)]),
            ListItemText(window->ListHandle(), item, p[Col(DispItemID::VIRTUAL)])};
    return shown;
}

void Reacquire(HWND frame) { SendMessageW(frame, WM_COMMAND, MAKEWPARAM(IDM_MAC_REACQUIRE, 0), 0); }

// While the next run holds at the gate: reads the state of the windows,
// then runs `act` on the progress dialog, then opens the gate.
std::thread ActAtTheGate(GatedPlatformSource& source, HWND frame, DWORD uiThread, UiState& during,
                         std::function<void(HWND)> act) {
    return std::thread([&source, frame, uiThread, &during, act] {
        if (WaitForSingleObject(source.reached.get(), 30000) != WAIT_OBJECT_0) {
            SetEvent(source.gate.get());
            return;
        }
        during = ReadUiState(frame);
        act(FindThreadDialog(uiThread, IDC_PROGRESS_CANCEL, 5000));
        SetEvent(source.gate.get());
    });
}

class MacReacquire : public testing::Test {
protected:
    static void SetUpTestSuite() { _state = RunHostsScript(L"up"); }
    static void TearDownTestSuite() { RunHostsScript(L"down"); }

    void SetUp() override {
        ASSERT_EQ(_state, "ok") << "the test hosts could not be made";
        ASSERT_TRUE(RESULTLIST::CreateResultSchema());
        // The vendor list beside the program, as the list update leaves it.
        _listPath = SYSTEM::ProgramFile(L"maclist.ini");
        _hadList = FileExists(_listPath);
        if (_hadList) _savedList = ReadBytes(_listPath);
        WriteBytes(_listPath, "[MAC Address]\r\n52-54-00=QEMU Virtual NIC\r\n");
        // The neighbours answer once, as after a search: the silent host too
        // (it ignores the echo, not the address resolution).
        for (const wchar_t* host : kHosts) IP::IPv4Ping(1000, 64, host).Execute();
        IP::MacInfo info;
        info.GetMac(_routerMac, L"10.200.1.2", AF_INET);
        info.GetMac(_silentMac, L"10.200.3.2", AF_INET);
        ASSERT_FALSE(_routerMac.empty()) << "no neighbour entry for the router";
    }
    // Runs the main window with two result windows of the hosts; `window`,
    // the second, is active.
    void WithTwoWindows(std::function<void(HWND frame, MainDlg* main, SearchResultDlg* other, SearchResultDlg* window)> check) {
        TempDir dir;
        bool checked = false;
        RunMainWindow(WriteSettings(dir, ""), [&](HWND frame) {
            checked = true;
            MainDlg* main = MainDlg::Instance();
            SearchResultDlg* other = HostWindow(main);
            SearchResultDlg* window = HostWindow(main);
            ASSERT_TRUE(other && window);
            check(frame, main, other, window);
        });
        EXPECT_TRUE(checked);
    }
    void TearDown() override {
        if (_hadList)
            WriteBytes(_listPath, _savedList);
        else
            DeleteFileW(_listPath.c_str());
    }

    static std::string _state;
    std::wstring _listPath;
    bool _hadList = false;
    std::string _savedList;
    std::wstring _routerMac, _silentMac;
};
std::string MacReacquire::_state;

}  // namespace

TEST_F(MacReacquire, FillsTheMacAndVendorColumnsAndLeavesTheWindowsEnabled) {
    TempDir dir;
    bool checked = false;
    RunMainWindow(WriteSettings(dir, ""), [&](HWND frame) {
        checked = true;
        MainDlg* main = MainDlg::Instance();
        SearchResultDlg* window = HostWindow(main);
        ASSERT_NE(window, nullptr);
        ExpectUsable(frame, "before");
        Reacquire(frame);
        PumpMessages(200);

        auto shown = Shown(window);
        EXPECT_EQ(shown[L"10.200.1.2"][0], _routerMac);
        // Behind the router: looked up, not a neighbour, so no MAC.
        EXPECT_EQ(shown[L"10.200.2.2"], (std::vector<std::wstring>{L"", L"", L""}));
        EXPECT_EQ(shown[L"10.200.3.2"][0], _silentMac);
        EXPECT_FALSE(_silentMac.empty());
        EXPECT_EQ(shown[L"10.200.7.2"], (std::vector<std::wstring>{kFixedMac, kVendor, L"○"}));
        ExpectUsable(frame, "after");

        SendMessageW(WINDOW::GetMdiClient(), WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(window->MdiChildHandle()), 0);
        PumpMessages(300);
        SaveScreenshot(L"corvale5_mac_reacquire.png");
    });
    EXPECT_TRUE(checked);
}

TEST_F(MacReacquire, ACancelLeavesTheRowsAndTheWindowsComeBack) {
    WithTwoWindows([&](HWND frame, MainDlg*, SearchResultDlg* other, SearchResultDlg* window) {
        {
            auto source = std::make_shared<GatedPlatformSource>();
            ScopedSource scoped(source);
            UiState during;
            bool pressed = false;
            std::thread helper = ActAtTheGate(*source, frame, GetCurrentThreadId(), during, [&pressed](HWND dialog) {
                if (!dialog) return;
                // The cancel button, as the user presses it.
                SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_PROGRESS_CANCEL, BN_CLICKED),
                             reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_PROGRESS_CANCEL)));
                pressed = true;
            });
            Reacquire(frame);
            helper.join();
            EXPECT_TRUE(pressed);
            // While it ran, nothing else could be reached.
            EXPECT_FALSE(during.frame);
            EXPECT_FALSE(during.menuBar);
            EXPECT_FALSE(during.macButton);
            EXPECT_FALSE(during.listButton);
            EXPECT_FALSE(during.children);
        }
        PumpMessages(200);
        for (const auto& [address, texts] : Shown(window)) EXPECT_EQ(texts[0], kStale) << STRING::ToUtf8(address);
        ExpectUsable(frame, "after the cancel");
        EXPECT_TRUE(IsWindowEnabled(other->MdiChildHandle()));

        // The next run goes through.
        Reacquire(frame);
        PumpMessages(200);
        EXPECT_EQ(Shown(window)[L"10.200.7.2"][0], kFixedMac);
        ExpectUsable(frame, "after the next run");
    });
}

TEST_F(MacReacquire, ClosingTheResultWindowDuringTheRunEnablesTheOthers) {
    WithTwoWindows([&](HWND frame, MainDlg* main, SearchResultDlg* other, SearchResultDlg* window) {
        const std::wstring otherTitle = other->Title();
        HWND child = window->MdiChildHandle();
        auto source = std::make_shared<GatedPlatformSource>();
        ScopedSource scoped(source);
        UiState during;
        std::thread helper = ActAtTheGate(*source, frame, GetCurrentThreadId(), during, [child](HWND) {
            SendMessageW(WINDOW::GetMdiClient(), WM_MDIDESTROY, reinterpret_cast<WPARAM>(child), 0);
        });
        Reacquire(frame);
        helper.join();
        PumpMessages(200);
        EXPECT_FALSE(IsWindow(child));
        EXPECT_EQ(main->Results().Windows().size(), 1u);
        EXPECT_EQ(APP::ResultWindows().Find(otherTitle), other);
        EXPECT_FALSE(during.children);
        const UiState after = ReadUiState(frame);
        EXPECT_TRUE(after.frame);
        EXPECT_TRUE(after.menuBar);
        EXPECT_TRUE(after.listButton);
        EXPECT_TRUE(after.children);
        EXPECT_TRUE(IsWindowEnabled(other->MdiChildHandle()));
    });
}
