// What other threads hand to a window's thread: every item comes, in the
// order each thread handed it over, with one message a batch; nothing comes
// while the window is gone.

#include <windows.h>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "foundation/ScopeExit.h"
#include "foundation/window/Handover.h"

namespace {

constexpr UINT kHanded = WM_APP + 5;

// A message-only window of the test's thread, whose messages the test takes
// itself.
HWND MessageWindow() {
    return CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
}

// The hand-over's messages waiting for the window (taken from its queue).
int TakeMessages(HWND window, WPARAM wParam = 0, LPARAM lParam = 0) {
    int count = 0;
    MSG msg;
    while (PeekMessageW(&msg, window, kHanded, kHanded, PM_REMOVE)) {
        EXPECT_EQ(msg.wParam, wParam);
        EXPECT_EQ(msg.lParam, lParam);
        ++count;
    }
    return count;
}

}  // namespace

TEST(Handover, ItemsOfSeveralThreadsComeInTheirOrderWithOneMessageABatch) {
    HWND window = MessageWindow();
    ASSERT_NE(window, nullptr);
    SYSTEM::ScopeExit destroy([window] { DestroyWindow(window); });
    WINDOW::Handover<int> handover(kHanded, 7, 9);
    handover.Open(window);

    constexpr int kThreads = 4, kItems = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&handover, t] {
            for (int i = 0; i < kItems; ++i) handover.Post(t * kItems + i);
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(TakeMessages(window, 7, 9), 1);
    const std::vector<int> items = handover.Take();
    ASSERT_EQ(items.size(), static_cast<size_t>(kThreads * kItems));
    std::vector<int> last(kThreads, -1);
    for (int item : items) {
        EXPECT_GT(item, last[item / kItems]);
        last[item / kItems] = item;
    }

    // After a take the next item posts again; one that does not notify
    // waits for the window's own time, or for the next that does.
    handover.Post(1);
    handover.Post(2);
    EXPECT_EQ(TakeMessages(window, 7, 9), 1);
    EXPECT_EQ(handover.Take(), (std::vector<int>{1, 2}));
    handover.Post(3, false);
    EXPECT_EQ(TakeMessages(window, 7, 9), 0);
    handover.Post(4);
    EXPECT_EQ(TakeMessages(window, 7, 9), 1);
    EXPECT_EQ(handover.Take(), (std::vector<int>{3, 4}));
}

TEST(Handover, NothingComesWhileTheWindowIsGone) {
    HWND window = MessageWindow();
    ASSERT_NE(window, nullptr);
    SYSTEM::ScopeExit destroy([window] { DestroyWindow(window); });
    std::vector<int> calls;
    WINDOW::CallHandover handover(kHanded);

    // Before the window is made the calls wait for it.
    handover.Post([&calls] { calls.push_back(1); });
    EXPECT_EQ(TakeMessages(window), 0);
    handover.Open(window);
    EXPECT_EQ(TakeMessages(window), 1);
    handover.RunQueued();
    EXPECT_EQ(calls, (std::vector<int>{1}));

    // Gone: what waits and what comes later is dropped.
    handover.Post([&calls] { calls.push_back(2); });
    handover.Close();
    handover.Post([&calls] { calls.push_back(3); });
    TakeMessages(window);
    handover.RunQueued();
    EXPECT_EQ(calls, (std::vector<int>{1}));

    // A new window.
    handover.Open(window);
    handover.Post([&calls] { calls.push_back(4); });
    EXPECT_EQ(TakeMessages(window), 1);
    handover.RunQueued();
    EXPECT_EQ(calls, (std::vector<int>{1, 4}));
}
