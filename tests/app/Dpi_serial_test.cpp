// The frame at another DPI: a move to a monitor of 192 DPI (WM_DPICHANGED)
// takes the suggested rectangle and makes the toolbar's images twice as
// large; at 96 DPI the sizes are those of the templates.

#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include "MainWindowRun.h"
#include "ProgramRun.h"
#include "TestSupport.h"
#include "app/WindowPoint.h"
#include "foundation/Dpi.h"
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
