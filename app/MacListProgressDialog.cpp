#include "app/MacListProgressDialog.h"

#include <commctrl.h>

#include <functional>
#include <mutex>
#include <system_error>
#include <thread>

#include "app/StartupOptions.h"
#include "foundation/Trace.h"
#include "foundation/window/ProgressImple.h"
#include "foundation/window/WindowUtil.h"
#include "resources/mac_list_ids.h"
#include "settings/ProfileIo.h"
#include "settings/SettingKeys.h"

namespace {

const wchar_t* const kName = L"UpdateMacList";

}  // namespace

MacListProgressDialog::MacListProgressDialog()
    : WINDOW::ProgressDialog({IDD_MAC_LIST_PROGRESS, IDC_MAC_LIST_CANCEL, IDC_MAC_LIST_MESSAGE,
                              L"MACリストの更新をキャンセル中…", L"スレッド生成失敗"}) {
    AddHandler(WM_INITDIALOG, [this](HWND hwnd, UINT, WPARAM, LPARAM) -> LRESULT {
        _set_up(hwnd);
        return TRUE;
    });
    AddHandler(WM_CLOSE, [this](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
        _drop_progress();
        return 0;
    });
}

INT_PTR MacListProgressDialog::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SETCURSOR) {
        // The hourglass while the job runs; the cancel button keeps its arrow.
        if (reinterpret_cast<HWND>(wParam) == GetDlgItem(hwnd, IDC_MAC_LIST_CANCEL)) return FALSE;
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, TRUE);
        return TRUE;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
        // Escape is the cancel button.
        wParam = MAKEWPARAM(IDC_MAC_LIST_CANCEL, BN_CLICKED);
    }
    return WINDOW::ProgressDialog::DialogProc(hwnd, message, wParam, lParam);
}

void MacListProgressDialog::_set_up(HWND hwnd) {
    {
        std::lock_guard<SlimLock> lock(_lock);
        HWND bar = GetDlgItem(hwnd, IDC_MAC_LIST_BAR);
        _progress = std::make_shared<WINDOW::ProgressImple>(bar, false);
        ShowWindow(bar, SW_SHOW);
        _progress->SetRange(WORKER::MacListWorker::kSteps);
        _progress->SetStep(1);
        _counter = std::make_shared<WINDOW::StaticText>(hwnd, IDC_MAC_LIST_COUNTER);
    }
    SetStatusText(L"MACリストを更新します。");
    SetCounter(0);
}

void MacListProgressDialog::_drop_progress() {
    std::lock_guard<SlimLock> lock(_lock);
    _progress = std::make_shared<PROGRESS::NullProgress>();
    _counter.reset();
}

void MacListProgressDialog::_show_cancelling(HWND hwnd) {
    WINDOW::ProgressDialog::_show_cancelling(hwnd);
    EnableWindow(GetDlgItem(hwnd, IDC_MAC_LIST_CANCEL), FALSE);
}

std::shared_ptr<PROGRESS::Bar> MacListProgressDialog::Upper() const {
    std::lock_guard<SlimLock> lock(_lock);
    return _progress;
}

void MacListProgressDialog::SetCounter(int step) {
    std::shared_ptr<WINDOW::StaticText> counter;
    {
        std::lock_guard<SlimLock> lock(_lock);
        counter = _counter;
    }
    if (counter) counter->SetText(std::to_wstring(step) + L"/" + std::to_wstring(WORKER::MacListWorker::kSteps));
}

void MacListProgressDialog::Show(const std::wstring& message, int step) {
    SetStatusText(message);
    SetCounter(step);
}

void MacListProgressDialog::StepBar() { Upper()->StepIt(); }

void UpdateMacList(HWND owner) {
    WORKER::MacListWorker::Options options;
    options.url = PROFILE::ReadString(APP::Options().settingsPath, SETTINGKEY::MacListUrl.section,
                                      SETTINGKEY::MacListUrl.key, SETTINGKEY::FileDefault(SETTINGKEY::MacListUrl));
    UpdateMacList(owner, options);
}

void UpdateMacList(HWND owner, const WORKER::MacListWorker::Options& options) {
    CV_TRACE(kName, L"MACリスト更新　開始");
    auto dialog = std::make_shared<MacListProgressDialog>();
    auto worker = std::make_shared<WORKER::MacListWorker>(dialog, options);
    std::thread thread;
    // The job's thread ends before this returns, however the dialog ended.
    struct Joiner {
        std::thread& thread;
        ~Joiner() {
            if (thread.joinable()) thread.join();
        }
    } joiner{thread};

    // The job holds the dialog; both live until this returns.
    WORKER::MacListWorker* job = worker.get();
    PROGRESS::FunctionWork work(
        [job, &thread](std::shared_ptr<PROGRESS::Sink>, std::function<void()> done) {
            thread = std::thread([job, done = std::move(done)] {
                job->exec();
                CV_TRACE(kName, L"進捗ダイアログを閉じる");
                done();
            });
        },
        [job] { job->RequestCancel(); });
    try {
        WINDOW::ProgressDialog::Run(dialog, work, kName, GetModuleHandleW(nullptr), owner);
    } catch (const std::system_error&) {
        // No thread for the job: it never started, and its result says so.
    }
    if (thread.joinable()) thread.join();

    const MacListOutcome outcome = MacListResultMessage(worker->ResultCode(), worker->ErrorText());
    SYSTEM::OwnerCaptionMessageBox(outcome.icon, owner, outcome.text);
    CV_TRACE(kName, L"MACリスト更新　終了");
}
