// The host detail command of the main window (menu 2270, toolbar 2660) on
// the active result window, and the end of the program while a detail
// window is still fetching.

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <array>

#include "MainWindowRun.h"
#include "ProgramRun.h"
#include "TestSupport.h"
#include "app/MainDlg.h"
#include "net/FakeNetApi.h"
#include "net/FakeResolver.h"
#include "resources/resource_ids.h"
#include "results/ResultSchema.h"
#include "results/SearchResultDlg.h"
#include "tools/hostdetail/HostDlg.h"
#include "window/TestFrame.h"

using namespace TESTS;

namespace {

// A new result window with one selected row (127.0.0.1 and `name`) on which
// the main window's command has opened the host detail; null when the
// window or its columns could not be made.
SearchResultDlg* OpenDetailOfOneRow(HWND frame, const wchar_t* name) {
    SearchResultDlg* window = MainDlg::Instance()->NewResultWindow(30);
    if (!window) return nullptr;
    std::array<int, 16> positions;
    positions.fill(-1);
    positions[0] = 0;
    positions[1] = 1;
    if (!window->List()->InitColumns(positions, RESULTLIST::DispItemTitles())) return nullptr;
    window->List()->AddRow(0, L"127.0.0.1")->Cell(1)->SetValue(name);
    window->List()->SettleWrites();
    PumpMessages(100);
    LVITEMW state{};
    state.stateMask = state.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(window->ListHandle(), LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&state));
    PumpMessages(100);
    SendMessageW(frame, WM_COMMAND, MAKEWPARAM(IDM_HOST_DETAIL, 0), 0);
    PumpMessages(100);
    return window;
}

}  // namespace

TEST(HostDetailCommand, OpensTheSelectedRowsWindowOnceAndTheProgramEndsDuringAFetch) {
    ASSERT_TRUE(RESULTLIST::CreateResultSchema());
    auto net = std::make_shared<FakeNetApi>();
    ScopedNetApi scopedNet{net};
    auto resolver = std::make_shared<FakeResolver>();
    resolver->forward[{AF_INET, L"me"}] = {L"127.0.0.1"};
    ScopedResolver scopedResolver{resolver};
    TempDir dir;
    bool checked = false;
    const int code = RunMainWindow(WriteSettings(dir, ""), [&](HWND frame) {
        checked = true;
        SearchResultDlg* window = OpenDetailOfOneRow(frame, L"me");
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(window->DetailWindows().size(), 1u);
        HostDlg* detail = window->DetailWindows().begin()->second;
        EXPECT_EQ(SYSTEM::GetWindowTextString(detail->GetMdiChildHandle()), L"ホスト詳細  検索結果1 - 127.0.0.1");
        // The result window active again: the toolbar's button activates
        // the open detail window instead of opening a second.
        SendMessageW(GetParent(window->MdiChildHandle()), WM_MDIACTIVATE,
                     reinterpret_cast<WPARAM>(window->MdiChildHandle()), 0);
        PumpMessages(100);
        SendMessageW(frame, WM_COMMAND, MAKEWPARAM(IDT_HOST_DETAIL, 0), 0);
        PumpMessages(100);
        EXPECT_EQ(window->DetailWindows().size(), 1u);
        // A fetch whose name lookup answers late; the program ends meanwhile.
        PumpUntil([&] { return !detail->IsBusy(); });
        resolver->forwardDelayMs = 1500;
        SendMessageW(detail->GetDialogHandle(), WM_COMMAND, MAKEWPARAM(3410, BN_CLICKED), 0);
        EXPECT_TRUE(detail->IsBusy());
    });
    EXPECT_TRUE(checked);
    EXPECT_EQ(code, 0);
    HostDlg::JoinClosed();
}

TEST(HostDetailCommand, TheProgramsEndStopsTheLookupOfAClosedDetailWindowAndWaitsForItsThread) {
    ASSERT_TRUE(RESULTLIST::CreateResultSchema());
    auto net = std::make_shared<FakeNetApi>();
    ScopedNetApi scopedNet{net};
    // Every name lookup would take a minute; one that is stopped still takes
    // a moment to return.
    auto resolver = std::make_shared<FakeResolver>();
    resolver->forwardDelayMs = 60000;
    resolver->stoppedReturnMs = 1500;
    ScopedResolver scopedResolver{resolver};
    TempDir dir;
    bool closed = false;
    int waitingAfterClose = 0;
    const int code = RunMainWindow(WriteSettings(dir, ""), [&](HWND frame) {
        SearchResultDlg* window = OpenDetailOfOneRow(frame, L"pc-slow");
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(window->DetailWindows().size(), 1u);
        HostDlg* detail = window->DetailWindows().begin()->second;
        // The first fill asks whether the host is reachable: its name lookup
        // runs when the window is closed.
        PumpUntil([&] { return resolver->lookupsWaiting.load() != 0; });
        ASSERT_EQ(resolver->lookupsWaiting.load(), 1);
        SendMessageW(detail->GetMdiChildHandle(), WM_CLOSE, 0, 0);
        PumpMessages(50);
        closed = window->DetailWindows().empty();
        waitingAfterClose = resolver->lookupsWaiting.load();
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(closed);
    EXPECT_EQ(waitingAfterClose, 1);
    // The lookup did not run its minute out, and its thread had ended before
    // the main window's run returned.
    EXPECT_EQ(resolver->lookupsStopped.load(), 1);
    EXPECT_EQ(resolver->lookupsWaiting.load(), 0);
    HostDlg::JoinClosed();
}
