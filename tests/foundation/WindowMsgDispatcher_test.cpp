#include <gtest/gtest.h>

#include <vector>

#include "foundation/WindowMsgDispatcher.h"

TEST(WindowMsgDispatcher, RunsEveryHandlerInOrderAndReturnsTheLastResult) {
    CTRL::WindowMsgDispatcher d;
    EXPECT_EQ(d.Dispatch(nullptr, WM_COMMAND, 0, 0), 0);

    std::vector<int> calls;
    d.AddHandler(WM_COMMAND, [&](HWND, UINT, WPARAM w, LPARAM) -> LRESULT {
        calls.push_back(1);
        return static_cast<LRESULT>(w) + 10;
    });
    d.AddHandler(WM_COMMAND, [&](HWND, UINT, WPARAM w, LPARAM) -> LRESULT {
        calls.push_back(2);
        return static_cast<LRESULT>(w) + 20;
    });
    EXPECT_EQ(d.Dispatch(nullptr, WM_COMMAND, 5, 0), 25);
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
    EXPECT_EQ(d.Dispatch(nullptr, WM_INITDIALOG, 0, 0), 0);
}

TEST(WindowMsgDispatcher, AHandlerMayAddAnotherWhichRunsInTheSameDispatch) {
    CTRL::WindowMsgDispatcher d;
    int added = 0;
    d.AddHandler(WM_USER, [&](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
        if (added++ == 0) d.AddHandler(WM_USER, [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 7; });
        return 1;
    });
    EXPECT_EQ(d.Dispatch(nullptr, WM_USER, 0, 0), 7);
}
