// The search progress dialog driven through its messages: its sinks, the
// system menu that cannot close it, the cancel button and the close by the
// program; work run behind it, ending by itself, by its cancel or at a start
// that fails.

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "TestFrame.h"
#include "TestSupport.h"
#include "foundation/Synchronization.h"
#include "foundation/window/WindowUtil.h"
#include "search/SearchProgressDialog.h"

namespace {

using Progress = SearchProgressDialog::Progress;

// A progress-bar control of its own, not in any window.
HWND MakeBar() {
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&icc);
    return CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_POPUP, 0, 0, 200, 20, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

TEST(SearchProgressSink, RangeBelowOneIsRefusedAndPositionsAreClamped) {
    auto sink = SearchProgressDialog::CreateProgress(nullptr, false);
    EXPECT_EQ(sink->GetRange(), 2147483647);
    EXPECT_FALSE(sink->SetRange(0));
    EXPECT_FALSE(sink->SetRange(-3));
    EXPECT_EQ(sink->GetRange(), 2147483647);
    EXPECT_TRUE(sink->SetRange(12));
    EXPECT_EQ(sink->GetRange(), 12);

    struct Case {
        int32_t set;
        int32_t stored;
    } cases[] = {{5, 5}, {12, 12}, {13, 12}, {2147483647, 12}, {-1, 0}, {-2147483647 - 1, 0}};
    for (const auto& c : cases) {
        sink->SetPos(c.set);
        EXPECT_EQ(sink->GetPos(), c.stored) << c.set;
    }
    sink->SetPos(11);
    sink->StepIt();
    sink->StepIt();
    EXPECT_EQ(sink->GetPos(), 12);
    sink->SetStep(-5);
    sink->StepIt();
    EXPECT_EQ(sink->GetPos(), 7);
    sink->StepIt();
    sink->StepIt();
    EXPECT_EQ(sink->GetPos(), 0);
    // A step that would pass the largest position stops at the maximum.
    EXPECT_TRUE(sink->SetRange(2147483647));
    sink->SetPos(2147483600);
    sink->SetStep(1000);
    sink->StepIt();
    EXPECT_EQ(sink->GetPos(), 2147483647);
}

TEST(SearchProgressSink, BarShowsLargePositionsScaledWithoutOverflow) {
    HWND bar = MakeBar();
    ASSERT_TRUE(bar);
    auto sink = SearchProgressDialog::CreateProgress(bar, false);
    auto shown = [&] {
        PumpMessages(20);
        return static_cast<int>(SendMessageW(bar, PBM_GETPOS, 0, 0));
    };
    PBRANGE range{};
    SendMessageW(bar, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
    EXPECT_EQ(range.iLow, 0);
    EXPECT_EQ(range.iHigh, 32767);
    EXPECT_TRUE(IsWindowVisible(bar));

    // 65,534 addresses: position x 32767 passes 2^31 from position 65,538 on.
    struct Case {
        int32_t maximum, position, bar;
    } cases[] = {{65534, 32767, 16383}, {65534, 65533, 32766}, {65534, 65534, 32767},
                 {2000000, 1999999, 32766}, {2147483647, 2147483647, 32767}, {12, 6, 16383}};
    for (const auto& c : cases) {
        ASSERT_TRUE(sink->SetRange(c.maximum));
        sink->SetPos(c.position);
        EXPECT_EQ(shown(), c.bar) << c.maximum << " " << c.position;
    }
    sink->SetRange(100000);
    sink->SetPos(99998);
    sink->StepIt();
    EXPECT_EQ(shown(), 99999LL * 32767 / 100000);

    // Stepping one address at a time through a large range: a burst of
    // steps is shown at most every kShowInterval ms, the first step after
    // that brings the bar within a thousandth of its range (less than a
    // pixel), and the last one fills it.
    sink->SetRange(65534);
    sink->SetPos(0);
    EXPECT_EQ(shown(), 0);
    for (int i = 0; i < 30000; ++i) sink->StepIt();
    Sleep(SearchProgressDialog::kShowInterval + 10);
    sink->StepIt();
    EXPECT_NEAR(shown(), 30001LL * 32767 / 65534, 32767 / 1000);
    for (int i = 30001; i < 65534; ++i) sink->StepIt();
    EXPECT_EQ(shown(), 32767);
    DestroyWindow(bar);
}

TEST(SearchProgressSink, StepsFromManyThreadsAtOnceAreAllCountedAndTheLastFillsTheBar) {
    // A sweep's threads step the bars once per address each, at the same
    // time: no step may be lost, and the bar ends full.
    HWND bar = MakeBar();
    ASSERT_TRUE(bar);
    auto sink = SearchProgressDialog::CreateProgress(bar, false);
    constexpr int kThreads = 8, kSteps = 5000;
    struct Case {
        int32_t maximum, position;
    } cases[] = {{kThreads * kSteps, kThreads * kSteps}, {30000, 30000}, {2147483647, kThreads * kSteps}};
    for (const auto& c : cases) {
        ASSERT_TRUE(sink->SetRange(c.maximum));
        sink->SetPos(0);
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&] {
                ++ready;
                while (ready.load() < kThreads) {
                }
                for (int i = 0; i < kSteps; ++i) sink->StepIt();
            });
        for (auto& thread : threads) thread.join();
        EXPECT_EQ(sink->GetPos(), c.position) << c.maximum;
        // The step that reaches the end is shown at once.
        PumpMessages(20);
        if (c.position == c.maximum) {
            EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 32767) << c.maximum;
        }
    }
    DestroyWindow(bar);
}

class ProgressDialogRun : public ::testing::Test {
protected:
    TestFrame frame;
};

TEST_F(ProgressDialogRun, UserCannotCloseItOnlyTheProgramCan) {
    SearchProgressDialog dialog(false, false, 3);
    std::atomic<int> cancelPresses{0};
    dialog.AddHandler(WM_COMMAND, [&](HWND, UINT, WPARAM wParam, LPARAM) -> LRESULT {
        if (LOWORD(wParam) == IDC_PROGRESS_CANCEL) ++cancelPresses;
        return 0;
    });
    struct Seen {
        bool closeGreyed = false;
        bool openAfterSysClose = false;
        bool openAfterCancel = false;
        std::wstring caption, status, button, posted, first, late;
        int32_t upperRange = 0, lowerRange = 0;
    } seen;
    std::thread driver([&] {
        ASSERT_EQ(WaitForSingleObject(dialog.InitialisedEvent(), 10000), WAIT_OBJECT_0);
        HWND hwnd = dialog.GetHwnd();
        seen.caption = SYSTEM::GetWindowTextString(hwnd);
        seen.button = SYSTEM::GetWindowTextString(GetDlgItem(hwnd, IDC_PROGRESS_CANCEL));
        seen.closeGreyed = (GetMenuState(GetSystemMenu(hwnd, FALSE), SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED) != 0;
        seen.upperRange = dialog.Upper()->GetRange();
        seen.lowerRange = dialog.Lower()->GetRange();
        // The title bar's close and Alt+F4 both arrive as this command.
        SendMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        seen.openAfterSysClose = IsWindow(hwnd) && IsWindowVisible(hwnd);
        SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDC_PROGRESS_CANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(hwnd, IDC_PROGRESS_CANCEL)));
        seen.openAfterCancel = IsWindow(hwnd) && IsWindowVisible(hwnd);
        dialog.SetStatusText(L"127.0.0.1 スキャン終了");
        seen.status = SYSTEM::GetWindowTextString(GetDlgItem(hwnd, IDC_PROGRESS_STATUS));
        // Posted texts do not wait for the dialog; the last one is shown.
        for (const wchar_t* text : {L"127.0.0.2 スキャン終了", L"127.0.0.3 スキャン終了", L"情報取得済…　3/3"})
            dialog.PostStatusText(text);
        for (int i = 0; i < 100 && seen.posted != L"情報取得済…　3/3"; ++i) {
            Sleep(20);
            seen.posted = SYSTEM::GetWindowTextString(GetDlgItem(hwnd, IDC_PROGRESS_STATUS));
        }
        // Texts are shown at most every kShowInterval ms: one that comes
        // right after a shown one still appears, from the dialog's timer.
        auto waitFor = [&](const std::wstring& text) {
            std::wstring now;
            for (int i = 0; i < 100 && now != text; ++i) {
                Sleep(10);
                now = SYSTEM::GetWindowTextString(GetDlgItem(hwnd, IDC_PROGRESS_STATUS));
            }
            return now;
        };
        dialog.PostStatusText(L"127.0.0.4 スキャン終了");
        seen.first = waitFor(L"127.0.0.4 スキャン終了");
        dialog.PostStatusText(L"キャンセル中…");
        seen.late = waitFor(L"キャンセル中…");
        dialog.Upper()->StepIt();
        Sleep(200);
        SaveScreenshot(L"search_progress_dialog.png");
        SendMessageW(hwnd, WM_CLOSE, 0, 0);
    });
    const int result = dialog.DoModal(GetModuleHandleW(nullptr), frame.Frame());
    driver.join();
    EXPECT_EQ(result, 1);
    EXPECT_EQ(seen.caption, L"検索中...");
    EXPECT_EQ(seen.button, L"キャンセル");
    EXPECT_TRUE(seen.closeGreyed);
    EXPECT_TRUE(seen.openAfterSysClose);
    EXPECT_TRUE(seen.openAfterCancel);
    EXPECT_EQ(cancelPresses.load(), 1);
    EXPECT_EQ(seen.status, L"127.0.0.1 スキャン終了");
    EXPECT_EQ(seen.posted, L"情報取得済…　3/3");
    EXPECT_EQ(seen.first, L"127.0.0.4 スキャン終了");
    EXPECT_EQ(seen.late, L"キャンセル中…");
    EXPECT_EQ(seen.upperRange, 3);
    EXPECT_EQ(seen.lowerRange, 2147483647);
    // Closed: the initialised event is reset, the sinks stay usable.
    EXPECT_EQ(WaitForSingleObject(dialog.InitialisedEvent(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
    dialog.Upper()->StepIt();
    EXPECT_EQ(dialog.Upper()->GetPos(), 2);
}

TEST_F(ProgressDialogRun, UnattendedDialogIsMinimised) {
    SearchProgressDialog dialog(true, true, 1);
    // Read on the dialog's thread as its start ends: under Xvfb, without a
    // window manager, Wine restores a minimised window once the X server has
    // mapped it, so a look from another thread would race that.
    bool iconic = false;
    dialog.AddHandler(WM_INITDIALOG, [&](HWND hwnd, UINT, WPARAM, LPARAM) -> LRESULT {
        iconic = IsIconic(hwnd) != FALSE;
        return TRUE;
    });
    std::thread driver([&] {
        ASSERT_EQ(WaitForSingleObject(dialog.InitialisedEvent(), 10000), WAIT_OBJECT_0);
        SendMessageW(dialog.GetHwnd(), WM_CLOSE, 0, 0);
    });
    dialog.DoModal(GetModuleHandleW(nullptr), frame.Frame());
    driver.join();
    EXPECT_TRUE(iconic);
}

// Work behind the dialog: it ends by itself after a while, on its cancel,
// or cannot start at all.
class ScriptedWork : public PROGRESS::Work {
public:
    ~ScriptedWork() override {
        if (_ender.joinable()) _ender.join();
    }
    void Start(std::shared_ptr<PROGRESS::Sink> sink_, std::function<void()> done) override {
        ++starts;
        if (cannotStart) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        sink = sink_;
        _done = std::move(done);
        if (auto dialog = std::dynamic_pointer_cast<SearchProgressDialog>(sink)) {
            hwnd = dialog->GetHwnd();
            iconic = IsIconic(hwnd) != FALSE;
            upperRange = dialog->Upper() ? dialog->Upper()->GetRange() : -1;
        }
        if (endsAfter) _ender = std::thread([this] {
            Sleep(endsAfter);
            _done();
        });
        started.Set();
    }
    void Cancel() override {
        ++cancels;
        cancelledSeen = sink && sink->IsCancelled();
        // Read here, on the dialog's thread: once the work has ended, the
        // dialog may be gone before another thread gets to read it.
        statusAtCancel = SYSTEM::GetWindowTextString(GetDlgItem(hwnd, IDC_PROGRESS_STATUS));
        _ender = std::thread([this] { _done(); });
    }

    DWORD endsAfter = 0;  // 0: only a cancel ends it
    bool cannotStart = false;
    std::atomic<int> starts{0}, cancels{0};
    std::shared_ptr<PROGRESS::Sink> sink;
    HWND hwnd = nullptr;
    bool iconic = false, cancelledSeen = false;
    std::wstring statusAtCancel;
    int32_t upperRange = 0;
    SYSTEM::WaitFlag started;

private:
    std::function<void()> _done;
    std::thread _ender;
};

TEST_F(ProgressDialogRun, WorkRunsBehindItAndItClosesHoweverTheWorkEnds) {
    struct Case {
        const char* name;
        DWORD endsAfter;
        bool cannotStart, clickCancel, minimise;
        int cancels;
        const wchar_t* traced;
    } cases[] = {
        {"ends by itself", 200, false, false, false, 0, nullptr},
        {"cancel button", 0, false, true, false, 1, L"[ProgressTest] キャンセルボタン 押下"},
        {"no thread to start", 0, true, false, false, 0, L"[ProgressTest] 検索スレッド生成失敗"},
        {"unattended", 100, false, false, true, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TESTS::TraceCapture trace;
        ScriptedWork work;
        work.endsAfter = c.endsAfter;
        work.cannotStart = c.cannotStart;
        std::thread driver;
        if (c.clickCancel) {
            driver = std::thread([&] {
                if (!work.started.Wait(10000)) return;
                SendMessageW(work.hwnd, WM_COMMAND, MAKEWPARAM(IDC_PROGRESS_CANCEL, BN_CLICKED),
                             reinterpret_cast<LPARAM>(GetDlgItem(work.hwnd, IDC_PROGRESS_CANCEL)));
            });
        }
        PROGRESS::Look look;
        look.minimise = c.minimise;
        look.upperRange = 5;
        look.traceName = L"ProgressTest";
        const ULONGLONG start = GetTickCount64();
        int result = -1;
        bool threw = false;
        try {
            result = ProgressDialogRunner().Run(work, look, frame.Frame());
        } catch (const std::system_error&) {
            threw = true;  // what the work's start threw, after the dialog
        }
        if (driver.joinable()) driver.join();
        // Work that cannot start has not finished: its failure goes on.
        EXPECT_EQ(threw, c.cannotStart);
        if (!c.cannotStart) {
            EXPECT_EQ(result, 1);
        }
        EXPECT_LT(GetTickCount64() - start, 5000u);
        EXPECT_EQ(work.starts.load(), 1);
        EXPECT_EQ(work.cancels.load(), c.cancels);
        if (c.cannotStart) {
            EXPECT_EQ(work.sink, nullptr);
        } else {
            // The work started once the dialog was up, with the dialog as its
            // sink; the dialog is gone once the run has returned.
            EXPECT_NE(work.hwnd, nullptr);
            EXPECT_EQ(work.upperRange, 5);
            EXPECT_EQ(work.iconic, c.minimise);
            EXPECT_FALSE(IsWindow(work.hwnd));
        }
        if (c.clickCancel) {
            // Shown before the work is asked to cancel.
            EXPECT_EQ(work.statusAtCancel, L"キャンセル中…");
            EXPECT_TRUE(work.cancelledSeen);
        }
        if (c.traced) {
            EXPECT_NE(trace.Text().find(c.traced), std::wstring::npos) << STRING::ToUtf8(trace.Text());
        }
    }
}

}  // namespace
