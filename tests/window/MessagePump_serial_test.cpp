// The tests' own message pump: a wait ends at its limit however many
// messages keep coming, checks what it waits for between them, and a short
// pump still handles what was posted before it ended.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "TestFrame.h"

namespace {

constexpr UINT kWork = WM_APP + 7;

// A message-only window whose every message takes `handleMs` to handle.
class Receiver {
public:
    explicit Receiver(DWORD handleMs) : _handleMs(handleMs) {
        static bool registered = false;
        if (!registered) {
            WNDCLASSEXW wc{};
            wc.cbSize = sizeof(wc);
            wc.lpfnWndProc = &Receiver::Proc;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.lpszClassName = L"CorvalePumpTestReceiver";
            RegisterClassExW(&wc);
            registered = true;
        }
        hwnd = CreateWindowExW(0, L"CorvalePumpTestReceiver", nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               GetModuleHandleW(nullptr), this);
    }
    ~Receiver() {
        if (hwnd) DestroyWindow(hwnd);
    }
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_NCCREATE) {
            auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        auto* self = reinterpret_cast<Receiver*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (self && message == kWork) {
            Sleep(self->_handleMs);
            ++self->handled;
            return 0;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    HWND hwnd = nullptr;
    std::atomic<int> handled{0};

private:
    DWORD _handleMs;
};

// A thread that posts to the window about every millisecond until stopped
// (or for at most `limitMs`, so that a pump that never ends fails the test
// instead of hanging it).
class Poster {
public:
    Poster(HWND target, DWORD limitMs)
        : _thread([this, target, limitMs] {
              const ULONGLONG end = GetTickCount64() + limitMs;
              while (!_stop.load() && GetTickCount64() < end) {
                  if (PostMessageW(target, kWork, 0, 0)) ++posted;
                  Sleep(1);
              }
          }) {}
    ~Poster() {
        _stop = true;
        _thread.join();
    }
    std::atomic<int> posted{0};

private:
    std::atomic<bool> _stop{false};
    std::thread _thread;
};

}  // namespace

TEST(MessagePump, AWaitEndsAtItsLimitAndSeesItsConditionWhileMessagesKeepComing) {
    // Each message takes longer to handle than the next takes to come: the
    // queue never runs dry while the thread posts.
    Receiver receiver(3);
    ASSERT_NE(receiver.hwnd, nullptr);
    Poster poster(receiver.hwnd, 30000);
    ASSERT_TRUE(PumpUntil([&poster] { return poster.posted.load() > 0; }));

    ULONGLONG start = GetTickCount64();
    PumpMessages(50);
    const ULONGLONG pumped = GetTickCount64() - start;
    EXPECT_LT(pumped, 10000u) << "the pump waited for the queue to run dry";
    EXPECT_GT(receiver.handled.load(), 0);

    // The condition is looked at between the messages: the wait ends as soon
    // as it holds, not when the stream does.
    const int from = receiver.handled.load();
    start = GetTickCount64();
    EXPECT_TRUE(PumpUntil([&] { return receiver.handled.load() >= from + 20; }));
    EXPECT_LT(GetTickCount64() - start, 10000u);
    EXPECT_EQ(receiver.handled.load(), from + 20);

    // A condition that never holds ends the wait at its limit.
    start = GetTickCount64();
    EXPECT_FALSE(PumpUntil([] { return false; }, 200));
    EXPECT_LT(GetTickCount64() - start, 10000u);
}

TEST(MessagePump, AShortPumpHandlesEverythingPostedBeforeItsEnd) {
    // 100 messages of 2 ms each: more than the pump's own 10 ms.
    Receiver receiver(2);
    ASSERT_NE(receiver.hwnd, nullptr);
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(PostMessageW(receiver.hwnd, kWork, 0, 0));
    PumpMessages(10);
    EXPECT_EQ(receiver.handled.load(), 100);
}
