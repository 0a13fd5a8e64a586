// The progress dialogs of the search, the MAC list update and the bulk
// conversion run their work on one runner: the work starts with the dialog
// as its sink once the dialog is up, its last posted text is shown, the
// cancel button shows the dialog's own cancel text before the work is asked
// to end, the dialog closes when the work has ended, and a start that fails
// closes it and is thrown on.

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "app/MacListProgressDialog.h"
#include "foundation/Synchronization.h"
#include "foundation/window/WindowUtil.h"
#include "resources/bulk_convert_ids.h"
#include "resources/mac_list_ids.h"
#include "resources/search_progress_ids.h"
#include "search/SearchProgressDialog.h"
#include "tools/bulkconv/BulkConvhProgressDialog.h"
#include "window/TestFrame.h"

namespace {

// Work that posts one status text when it starts and ends after a while or
// on its cancel, or cannot start at all.
class StepWork : public PROGRESS::Work {
public:
    explicit StepWork(int statusId) : _statusId(statusId) {}
    ~StepWork() override {
        if (_ender.joinable()) _ender.join();
    }
    void Start(std::shared_ptr<PROGRESS::Sink> sink_, std::function<void()> done) override {
        ++starts;
        if (cannotStart) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        sink = sink_;
        _done = std::move(done);
        if (auto dialog = std::dynamic_pointer_cast<WINDOW::ProgressDialog>(sink)) hwnd = dialog->GetHwnd();
        closeGreyed = (GetMenuState(GetSystemMenu(hwnd, FALSE), SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED) != 0;
        sink->PostStatusText(L"1/3");
        if (endsAfter)
            _ender = std::thread([this] {
                Sleep(endsAfter);
                _done();
            });
        started.Set();
    }
    void Cancel() override {
        ++cancels;
        cancelledSeen = sink && sink->IsCancelled();
        // Read on the dialog's thread, before the work ends.
        statusAtCancel = SYSTEM::GetWindowTextString(GetDlgItem(hwnd, _statusId));
        _ender = std::thread([this] { _done(); });
    }

    DWORD endsAfter = 0;  // 0: only a cancel ends it
    bool cannotStart = false;
    std::atomic<int> starts{0}, cancels{0};
    std::shared_ptr<PROGRESS::Sink> sink;
    HWND hwnd = nullptr;
    bool closeGreyed = false, cancelledSeen = false;
    std::wstring statusAtCancel;
    SYSTEM::WaitFlag started;

private:
    const int _statusId;
    std::function<void()> _done;
    std::thread _ender;
};

struct Kind {
    const char* name;
    std::function<std::shared_ptr<WINDOW::ProgressDialog>()> make;
    int cancelId;
    int statusId;
    std::wstring cancelling;  // the status text after the cancel button
    std::wstring startFailed;
};

}  // namespace

TEST(ProgressDialogs, EveryKindRunsItsWorkTheSameWay) {
    const std::vector<Kind> kinds = {
        {"search", [] { return std::make_shared<SearchProgressDialog>(false, false, 5); }, IDC_PROGRESS_CANCEL,
         IDC_PROGRESS_STATUS, L"キャンセル中…", L"検索スレッド生成失敗"},
        {"MAC list update", [] { return std::make_shared<MacListProgressDialog>(); }, IDC_MAC_LIST_CANCEL,
         IDC_MAC_LIST_MESSAGE, L"MACリストの更新をキャンセル中…", L"スレッド生成失敗"},
        // Its texts are the counter's only: the last one stays.
        {"bulk conversion", [] { return std::make_shared<BulkConvhProgressDialog>(100); }, IDC_BCV_PROGRESS_CANCEL,
         IDC_BCV_PROGRESS_STATUS, L"1/3", L"変換スレッド生成失敗"},
    };
    enum End { ByItself, CancelButton, CannotStart };
    TestFrame frame;
    for (const Kind& kind : kinds) {
        for (End end : {ByItself, CancelButton, CannotStart}) {
            SCOPED_TRACE(std::string(kind.name) + " " + std::to_string(end));
            TESTS::TraceCapture trace;
            auto dialog = kind.make();
            StepWork work(kind.statusId);
            work.endsAfter = end == ByItself ? 300 : 0;
            work.cannotStart = end == CannotStart;
            std::thread driver;
            if (end == CancelButton) {
                driver = std::thread([&] {
                    if (!work.started.Wait(10000)) return;
                    // The posted text is up before the click.
                    for (int i = 0; i < 100; ++i) {
                        if (SYSTEM::GetWindowTextString(GetDlgItem(work.hwnd, kind.statusId)) == L"1/3") break;
                        Sleep(10);
                    }
                    SendMessageW(work.hwnd, WM_COMMAND, MAKEWPARAM(kind.cancelId, BN_CLICKED),
                                 reinterpret_cast<LPARAM>(GetDlgItem(work.hwnd, kind.cancelId)));
                });
            }
            int result = -1;
            bool threw = false;
            try {
                result = WINDOW::ProgressDialog::Run(dialog, work, L"ProgressTest", GetModuleHandleW(nullptr),
                                                     frame.Frame());
            } catch (const std::system_error&) {
                threw = true;
            }
            if (driver.joinable()) driver.join();
            EXPECT_EQ(work.starts.load(), 1);
            EXPECT_EQ(threw, end == CannotStart);
            EXPECT_EQ(work.cancels.load(), end == CancelButton ? 1 : 0);
            EXPECT_EQ(dialog->IsCancelled(), end == CancelButton);
            if (end == CannotStart) {
                EXPECT_EQ(work.sink, nullptr);
                EXPECT_NE(trace.Text().find(L"[ProgressTest] " + kind.startFailed), std::wstring::npos);
                continue;
            }
            EXPECT_EQ(result, 1);
            // Started once the dialog was up, with the dialog as its sink,
            // which the user cannot close; gone once the run has returned.
            EXPECT_EQ(work.sink.get(), static_cast<PROGRESS::Sink*>(dialog.get()));
            EXPECT_NE(work.hwnd, nullptr);
            EXPECT_TRUE(work.closeGreyed);
            EXPECT_FALSE(IsWindow(work.hwnd));
            if (end == ByItself) {
                // The last text posted was shown before the dialog closed.
                EXPECT_EQ(dialog->ShownStatus(), L"1/3");
            } else {
                EXPECT_TRUE(work.cancelledSeen);
                EXPECT_EQ(work.statusAtCancel, kind.cancelling);
                EXPECT_NE(trace.Text().find(L"[ProgressTest] キャンセルボタン 押下"), std::wstring::npos);
            }
        }
    }
}
