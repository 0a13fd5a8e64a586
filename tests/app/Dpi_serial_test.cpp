// The frame at another DPI: a move to a monitor of 192 DPI (WM_DPICHANGED)
// takes the suggested rectangle and makes the toolbar's images twice as
// large; at 96 DPI the sizes are those of the templates.

#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

#include "MainWindowRun.h"
#include "ProgramRun.h"
#include "TestSupport.h"
#include "app/MainDlg.h"
#include "app/SettingsWindows.h"
#include "app/WindowPoint.h"
#include "results/ResultColumns.h"
#include "results/SearchResultDlg.h"
#include "resources/resource_ids.h"
#include "foundation/Dpi.h"
#include "foundation/window/WindowUtil.h"
#include "window/TestFrame.h"

using namespace TESTS;

namespace {

int ToolbarImageSize(HWND frame) {
    HWND toolbar = FindWindowExW(frame, nullptr, TOOLBARCLASSNAMEW, nullptr);
    auto list = reinterpret_cast<HIMAGELIST>(SendMessageW(toolbar, TB_GETIMAGELIST, 0, 0));
    int cx = 0, cy = 0;
    if (!list || !ImageList_GetIconSize(list, &cx, &cy)) return 0;
    return cx;
}

}  // namespace

TEST(Dpi, AMoveToAMonitorOfTwiceTheDpiTakesTheSuggestedPlaceAndDoublesTheToolbarImages) {
    // The test display is at 96 DPI: the held sizes.
    ASSERT_EQ(SYSTEM::PrimaryMonitorDpi(), 96);
    TempDir dir;
    const std::wstring settings = WriteSettings(dir, "IconSize=0\r\n");
    bool checked = false;
    RunMainWindow(settings, [&](HWND frame) {
        checked = true;
        EXPECT_EQ(ToolbarImageSize(frame), 16);
        const RECT placed = APP::WindowPoint::FrameBounds(frame);
        EXPECT_EQ(placed.right - placed.left, 960);
        EXPECT_EQ(placed.bottom - placed.top, 750);

        RECT suggested{40, 30, 40 + 1200, 30 + 960};
        SendMessageW(frame, WM_DPICHANGED, MAKEWPARAM(192, 192), reinterpret_cast<LPARAM>(&suggested));
        PumpMessages(100);
        RECT now{};
        GetWindowRect(frame, &now);
        EXPECT_EQ(now.left, suggested.left);
        EXPECT_EQ(now.top, suggested.top);
        EXPECT_EQ(now.right - now.left, 1200);
        EXPECT_EQ(now.bottom - now.top, 960);
        EXPECT_EQ(ToolbarImageSize(frame), 32);
        SaveScreenshot(L"corvale5_dpi_192.png");

        // Back on a 96-DPI monitor.
        RECT back{40, 30, 40 + 960, 30 + 750};
        SendMessageW(frame, WM_DPICHANGED, MAKEWPARAM(96, 96), reinterpret_cast<LPARAM>(&back));
        PumpMessages(100);
        EXPECT_EQ(ToolbarImageSize(frame), 16);
    });
    EXPECT_TRUE(checked);
}

// The main window at the display's DPI with the search settings and a result
// window open: its first place is the 96-DPI size scaled (inside the work
// area) and the toolbar's images scale with it. Run in a prefix whose
// LogPixels is 144 or 192 for the larger screens.
TEST(Dpi, TheFirstPlaceAndTheToolbarFollowTheDisplaysDpi) {
    const int dpi = SYSTEM::PrimaryMonitorDpi();
    TempDir dir;
    const std::wstring settings = WriteSettings(dir, "IconSize=0\r\n");
    bool checked = false;
    RunMainWindow(settings, [&](HWND frame) {
        checked = true;
        RECT work{};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        const RECT placed = APP::WindowPoint::FrameBounds(frame);
        EXPECT_EQ(placed.right - placed.left, std::min<int>(SYSTEM::ScaleForDpi(960, dpi), work.right - work.left));
        EXPECT_EQ(placed.bottom - placed.top, std::min<int>(SYSTEM::ScaleForDpi(750, dpi), work.bottom - work.top));
        EXPECT_EQ(ToolbarImageSize(frame), SYSTEM::ScaleForDpi(16, dpi));

        MainDlg* main = MainDlg::Instance();
        SearchResultDlg* window = main->NewResultWindow(30);
        ASSERT_NE(window, nullptr);
        RESULTLIST::SearchResultList* list = window->List();
        std::array<int, 16> positions;
        positions.fill(-1);
        positions[static_cast<int>(DispItemID::IPV4)] = 0;
        positions[static_cast<int>(DispItemID::NET)] = 1;
        list->InitColumns(positions, RESULTLIST::DispItemTitles());
        list->AddRow(0, L"127.0.0.1")->Cell(static_cast<int>(DispItemID::NET))->SetValue(L"localhost");
        list->SortBy(0);
        SendMessageW(frame, WM_COMMAND, IDM_SEARCH_SETTINGS, 0);
        PumpMessages(200);
        RedrawWindow(nullptr, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        SaveScreenshot(L"corvale5_dpi_" + std::to_wstring(dpi) + L".png");
        // How much of the search settings window the frame's client area
        // shows (Wine draws dialog fonts larger than Windows does).
        HWND client = FindWindowExW(frame, nullptr, L"MDICLIENT", nullptr);
        RECT area{};
        GetClientRect(client, &area);
        for (HWND child = GetWindow(client, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            RECT rc{};
            GetWindowRect(child, &rc);
            std::printf("dpi %d: client %ldx%ld, child \"%ls\" %ldx%ld\n", dpi, area.right, area.bottom,
                        SYSTEM::GetWindowTextString(child).c_str(), rc.right - rc.left, rc.bottom - rc.top);
        }
    });
    EXPECT_TRUE(checked);
}
