#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

#include "foundation/Synchronization.h"
#include "foundation/ScopeExit.h"
#include "foundation/UniqueHandle.h"

TEST(CSLock, LeavesTheSectionWhenTheBlockEndsByAnException) {
    CriticalSection cs;
    try {
        CSLock lock(cs);
        throw std::runtime_error("x");
    } catch (const std::runtime_error&) {
    }
    bool entered = false;
    std::thread other([&] {
        entered = cs.TryEnter();
        if (entered) cs.Leave();
    });
    other.join();
    EXPECT_TRUE(entered);
}

TEST(ScopeExit, RunsOnceEitherEarlyOrAtTheEnd) {
    int runs = 0;
    {
        SYSTEM::ScopeExit guard([&] { ++runs; });
        guard.Execute();
        EXPECT_EQ(runs, 1);
    }
    EXPECT_EQ(runs, 1);
    {
        SYSTEM::ScopeExit guard([&] { ++runs; });
    }
    EXPECT_EQ(runs, 2);
}

namespace {

constexpr UINT kAsked = WM_APP + 3;

LRESULT CALLBACK AnsweringProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kAsked) return 42;
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

// A thread that sends to a window of the waiting thread before it sets the
// event gets its answer, and the wait then sees the event.
TEST(WaitServingSentMessages, AnswersWhatIsSentMeanwhileAndEndsOnTheHandle) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &AnsweringProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"CorvaleAnsweringWindow";
    RegisterClassW(&wc);
    HWND window = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance,
                                  nullptr);
    ASSERT_NE(window, nullptr);
    SYSTEM::ScopeExit destroy([window] { DestroyWindow(window); });
    SYSTEM::UniqueHandle set(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    std::vector<LRESULT> answers;
    std::thread sender([&] {
        for (int i = 0; i < 3; ++i) answers.push_back(SendMessageW(window, kAsked, 0, 0));
        SetEvent(set.get());
    });
    EXPECT_EQ(SYSTEM::WaitServingSentMessages(set.get(), 10000), static_cast<DWORD>(WAIT_OBJECT_0));
    sender.join();
    EXPECT_EQ(answers, (std::vector<LRESULT>{42, 42, 42}));

    SYSTEM::UniqueHandle never(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    EXPECT_EQ(SYSTEM::WaitServingSentMessages(never.get(), 50), static_cast<DWORD>(WAIT_TIMEOUT));
}
