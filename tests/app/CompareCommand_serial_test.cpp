// The main window's compare command: the comparison settings window picks
// the lists, and the destination window, an icon before, is restored,
// activated and compared; a window that closed while the settings window
// was open ends the command with nothing done.

#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "MainWindowRun.h"
#include "ProgramRun.h"
#include "TestSupport.h"
#include "app/MainDlg.h"
#include "app/ResultWindows.h"
#include "foundation/StringUtil.h"
#include "resources/compare_ids.h"
#include "resources/resource_ids.h"
#include "results/ResultColumns.h"
#include "results/ResultSchema.h"
#include "results/SearchResultDlg.h"
#include "settings/SelConf.h"
#include "settings/ValueTree.h"
#include "window/TestFrame.h"

using namespace TESTS;

namespace {

// What the settings window is given to do once it shows.
std::function<void(HWND)> g_script;
bool g_scriptRan = false;
// The texts of the message boxes that showed (each is answered at once).
std::vector<std::wstring> g_boxes;
// Ticks of the guard timer: after that long the settings window and any
// box are closed, so that a fault fails the test instead of hanging it.
int g_guardTicks = 0;
constexpr int kGuardTicks = 100;  // of 100 ms

bool IsCompareDialog(HWND hwnd) { return GetDlgItem(hwnd, IDC_CMP_COMPARE) && GetDlgItem(hwnd, IDC_CMP_SOURCE); }

BOOL CALLBACK FindBox(HWND hwnd, LPARAM found) {
    if (IsWindowVisible(hwnd) && GetDlgItem(hwnd, 0xFFFF) && !IsCompareDialog(hwnd)) {
        *reinterpret_cast<HWND*>(found) = hwnd;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK FindCompareDialog(HWND hwnd, LPARAM found) {
    if (IsWindowVisible(hwnd) && IsCompareDialog(hwnd)) {
        *reinterpret_cast<HWND*>(found) = hwnd;
        return FALSE;
    }
    return TRUE;
}

HWND ThreadWindow(WNDENUMPROC find) {
    HWND hwnd = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), find, reinterpret_cast<LPARAM>(&hwnd));
    return hwnd;
}

void CALLBACK WatchTimer(HWND, UINT, UINT_PTR, DWORD) {
    if (HWND box = ThreadWindow(FindBox)) {
        wchar_t text[512] = {};
        GetDlgItemTextW(box, 0xFFFF, text, 512);
        g_boxes.push_back(text);
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
        return;
    }
    HWND dialog = ThreadWindow(FindCompareDialog);
    if (dialog && g_script) {
        auto script = std::move(g_script);
        g_script = nullptr;
        g_scriptRan = true;
        script(dialog);
        return;
    }
    if (dialog && ++g_guardTicks > kGuardTicks) PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
}

void Choose(HWND dialog, int id, int index) {
    SendDlgItemMessageW(dialog, id, LB_SETCURSEL, index, 0);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, LBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

void Click(HWND dialog, int id) {
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// A ping result window holding the addresses (host name column too).
SearchResultDlg* HostWindow(MainDlg* main, const std::vector<const wchar_t*>& hosts) {
    SearchResultDlg* window = main->NewResultWindow(30);
    if (!window) return nullptr;
    RESULTLIST::SearchResultList* list = window->List();
    std::array<int, RESULTLIST::kHostColumns> positions;
    positions.fill(-1);
    positions[static_cast<int>(DispItemID::IPV4)] = 0;
    positions[static_cast<int>(DispItemID::NET)] = 1;
    list->mode = RESULTLIST::FIND_PING;
    if (!list->InitColumns(positions, RESULTLIST::DispItemTitles())) return nullptr;
    for (const wchar_t* host : hosts)
        if (list->AddRow(static_cast<int>(DispItemID::IPV4), host) < 0) return nullptr;
    if (!list->SettleWrites()) return nullptr;
    list->SortBy(static_cast<int>(DispItemID::IPV4));
    return window;
}

// Runs the compare command from the main window with the settings window
// driven by `script`; the boxes it showed are in g_boxes.
void RunCompareCommand(HWND frame, std::function<void(HWND)> script) {
    g_script = std::move(script);
    g_scriptRan = false;
    g_boxes.clear();
    g_guardTicks = 0;
    const UINT_PTR watch = SetTimer(nullptr, 0, 100, WatchTimer);
    SendMessageW(frame, WM_COMMAND, IDM_COMPARE, 0);
    PumpMessages(300);
    KillTimer(nullptr, watch);
    g_script = nullptr;
}

void ExpectNoBoxes() {
    for (const auto& text : g_boxes) ADD_FAILURE() << "message box: " << STRING::ToUtf8(text);
}

TEST(CompareCommand, IconicDestinationIsRestoredActivatedAndCompared) {
    TempDir dir;
    const std::wstring settings = WriteSettings(dir, "");
    // What the program does before its main window opens.
    ASSERT_TRUE(RESULTLIST::CreateResultSchema());
    bool restored = false, active = false, compared = false, sourceUntouched = false;
    int items = 0;
    RunMainWindow(settings, [&](HWND frame) {
        MainDlg* main = MainDlg::Instance();
        ASSERT_NE(main, nullptr);
        SearchResultDlg* source = HostWindow(main, {L"10.0.0.1", L"10.0.0.2"});
        SearchResultDlg* destination = HostWindow(main, {L"10.0.0.1", L"10.0.0.3"});
        ASSERT_NE(source, nullptr);
        ASSERT_NE(destination, nullptr);
        HWND child = destination->MdiChildHandle();
        HWND client = GetParent(child);
        ShowWindow(child, SW_MINIMIZE);
        SendMessageW(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(source->MdiChildHandle()), 0);
        PumpMessages(100);
        ASSERT_TRUE(IsIconic(child));
        // The lists show the titles sorted: the source's is the first.
        ASSERT_LT(source->Title(), destination->Title());
        RunCompareCommand(frame, [](HWND dialog) {
            Choose(dialog, IDC_CMP_SOURCE, 0);
            Choose(dialog, IDC_CMP_DEST, 1);
            Click(dialog, IDC_CMP_COMPARE);
        });
        restored = !IsIconic(child);
        active = reinterpret_cast<HWND>(SendMessageW(client, WM_MDIGETACTIVE, 0, 0)) == child;
        compared = destination->HasComparison();
        items = destination->ItemCount();
        sourceUntouched = !source->HasComparison() && source->ItemCount() == 2;
    });
    ExpectNoBoxes();
    EXPECT_TRUE(g_scriptRan);
    EXPECT_TRUE(restored);
    EXPECT_TRUE(active);
    EXPECT_TRUE(compared);
    // Its two rows and the copy of the source's 10.0.0.2.
    EXPECT_EQ(items, 3);
    EXPECT_TRUE(sourceUntouched);
}

// Two ping searches of overlapping loopback ranges, their rows written by
// the search's workers, compared the way a user does it.
TEST(CompareCommand, TwoSearchesAreCompared) {
    TempDir dir;
    const auto ping = [](const std::string& range) {
        return "FindType=1\r\nThreadMax=64\r\nLineMax=256\r\n[IpSearch]\r\nIPTYPE=0\r\nDNS=0\r\nPingTimeOut=1000\r\n"
               "PingInterval=0\r\n[SearchRange]\r\nRngeIpv4_1=0," +
               range + "\r\n";
    };
    const std::wstring first = WriteSettings(dir, ping("127.0.0.1-127.0.0.3"));
    TempDir other;
    const std::wstring second = WriteSettings(other, ping("127.0.0.2-127.0.0.4"));
    ASSERT_TRUE(RESULTLIST::CreateResultSchema());
    bool compared = false;
    int items = 0;
    RunMainWindow(first, [&](HWND frame) {
        MainDlg* main = MainDlg::Instance();
        ASSERT_NE(main, nullptr);
        SelConf firstConf(LoadIniAsObjectVar(first));
        SelConf secondConf(LoadIniAsObjectVar(second));
        ASSERT_TRUE(main->FindNet(firstConf));
        auto* source = dynamic_cast<SearchResultDlg*>(main->Results().Last());
        ASSERT_TRUE(main->FindNet(secondConf));
        auto* destination = dynamic_cast<SearchResultDlg*>(main->Results().Last());
        ASSERT_NE(source, nullptr);
        ASSERT_NE(destination, nullptr);
        ASSERT_NE(source, destination);
        ASSERT_EQ(source->ItemCount(), 3);
        ASSERT_EQ(destination->ItemCount(), 3);
        ASSERT_LT(source->Title(), destination->Title());
        RunCompareCommand(frame, [](HWND dialog) {
            Choose(dialog, IDC_CMP_SOURCE, 0);
            Choose(dialog, IDC_CMP_DEST, 1);
            Click(dialog, IDC_CMP_COMPARE);
        });
        compared = destination->HasComparison();
        items = destination->ItemCount();
    });
    ExpectNoBoxes();
    EXPECT_TRUE(g_scriptRan);
    EXPECT_TRUE(compared);
    // 127.0.0.2-127.0.0.4 and the copy of the source's 127.0.0.1.
    EXPECT_EQ(items, 4);
}

TEST(CompareCommand, WindowClosedMeanwhileEndsTheCommandWithNothingDone) {
    TempDir dir;
    const std::wstring settings = WriteSettings(dir, "");
    ASSERT_TRUE(RESULTLIST::CreateResultSchema());
    bool gone = false, iconic = false, compared = true;
    RunMainWindow(settings, [&](HWND frame) {
        MainDlg* main = MainDlg::Instance();
        ASSERT_NE(main, nullptr);
        SearchResultDlg* source = HostWindow(main, {L"10.0.0.1", L"10.0.0.2"});
        SearchResultDlg* destination = HostWindow(main, {L"10.0.0.1", L"10.0.0.3"});
        ASSERT_NE(source, nullptr);
        ASSERT_NE(destination, nullptr);
        ASSERT_LT(source->Title(), destination->Title());
        HWND sourceChild = source->MdiChildHandle();
        ShowWindow(sourceChild, SW_MINIMIZE);
        const std::wstring destinationTitle = destination->Title();
        HWND destinationChild = destination->MdiChildHandle();
        // The destination closes while the settings window is open.
        RunCompareCommand(frame, [&](HWND dialog) {
            Choose(dialog, IDC_CMP_SOURCE, 1);
            Choose(dialog, IDC_CMP_DEST, 0);
            SendMessageW(destinationChild, WM_CLOSE, 0, 0);
            PumpMessages(50);
            gone = !APP::ResultWindows().Find(destinationTitle);
            Click(dialog, IDC_CMP_COMPARE);
        });
        // Here the lists were chosen the other way round: the window made an
        // icon was to be compared into; it stays an icon, uncompared.
        iconic = IsIconic(sourceChild) != FALSE;
        compared = source->HasComparison();
    });
    ExpectNoBoxes();
    EXPECT_TRUE(g_scriptRan);
    EXPECT_TRUE(gone);
    EXPECT_TRUE(iconic);
    EXPECT_FALSE(compared);
}

}  // namespace
