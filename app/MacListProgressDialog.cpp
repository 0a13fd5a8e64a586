#include "app/MacListProgressDialog.h"

#include <commctrl.h>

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
    if (!_dispatcher.HasHandler(message)) return FALSE;
    _dispatcher.Dispatch(hwnd, message, wParam, lParam);
    return TRUE;
}

void MacListProgressDialog::SetUp(HWND hwnd) {
    {
        std::lock_guard<SlimLock> lock(_lock);
        HWND bar = GetDlgItem(hwnd, IDC_MAC_LIST_BAR);
        _progress = std::make_shared<WINDOW::ProgressImple>(bar, false);
        ShowWindow(bar, SW_SHOW);
        _progress->SetRange(WORKER::MacListWorker::kSteps);
        _progress->SetStep(1);
        _message = std::make_shared<WINDOW::StaticText>(hwnd, IDC_MAC_LIST_MESSAGE);
        _counter = std::make_shared<WINDOW::StaticText>(hwnd, IDC_MAC_LIST_COUNTER);
    }
    SYSTEM::WindowUtil::CenterWindow(hwnd, _owner);
    EnableMenuItem(GetSystemMenu(hwnd, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
}

void MacListProgressDialog::DropProgress() {
    std::lock_guard<SlimLock> lock(_lock);
    _progress = std::make_shared<PROGRESS::NullProgress>();
    _message.reset();
    _counter.reset();
}

void MacListProgressDialog::SetMessage(const std::wstring& text) {
    std::shared_ptr<WINDOW::StaticText> message;
    {
        std::lock_guard<SlimLock> lock(_lock);
        message = _message;
    }
    if (message) message->SetText(text);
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
    SetMessage(message);
    SetCounter(step);
}

void MacListProgressDialog::StepBar() {
    std::shared_ptr<PROGRESS::Bar> progress;
    {
        std::lock_guard<SlimLock> lock(_lock);
        progress = _progress;
    }
    progress->StepIt();
}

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

    // The handlers hold both by plain pointer: the job holds the dialog,
    // and both live until this returns.
    MacListProgressDialog* self = dialog.get();
    WORKER::MacListWorker* job = worker.get();
    CTRL::WindowMsgDispatcher& dispatcher = dialog->Dispatcher();
    dispatcher.AddHandler(WM_INITDIALOG, [self](HWND hwnd, UINT, WPARAM, LPARAM) -> LRESULT {
        self->SetUp(hwnd);
        return TRUE;
    });
    dispatcher.AddHandler(WM_CLOSE, [self, job](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
        if (!job->IsDone() && job->IsStarted()) return 0;
        self->DropProgress();
        return 0;
    });
    dispatcher.AddHandler(WM_INITDIALOG, [self, job, &thread](HWND hwnd, UINT, WPARAM, LPARAM) -> LRESULT {
        self->SetMessage(L"MACリストを更新します。");
        self->SetCounter(0);
        try {
            thread = std::thread([job, hwnd] {
                job->exec();
                CV_TRACE(kName, L"進捗ダイアログを閉じる");
                // The dialog ends on its own thread.
                PostMessageW(hwnd, WM_CLOSE, 0, 0);
            });
        } catch (const std::system_error&) {
            CV_TRACE(kName, L"スレッド生成失敗");
            PostMessageW(hwnd, WM_CLOSE, 0, 0);
        }
        return TRUE;
    });
    dispatcher.AddHandler(WM_COMMAND, [self, job](HWND hwnd, UINT, WPARAM wParam, LPARAM) -> LRESULT {
        if (LOWORD(wParam) != IDC_MAC_LIST_CANCEL) return 0;
        CV_TRACE(kName, L"キャンセルボタン 押下");
        self->SetMessage(L"MACリストの更新をキャンセル中…");
        EnableWindow(GetDlgItem(hwnd, IDC_MAC_LIST_CANCEL), FALSE);
        job->RequestCancel();
        return 0;
    });
    dispatcher.AddHandler(WM_CLOSE, [job](HWND hwnd, UINT, WPARAM, LPARAM) -> LRESULT {
        // Only once the job has ended (its thread posts this).
        if (!job->IsDone() && job->IsStarted()) return 0;
        EndDialog(hwnd, job->ResultCode());
        return 0;
    });

    dialog->DoModal(GetModuleHandleW(nullptr), IDD_MAC_LIST_PROGRESS, owner);
    if (thread.joinable()) thread.join();

    const MacListOutcome outcome = MacListResultMessage(worker->ResultCode(), worker->ErrorText());
    SYSTEM::OwnerCaptionMessageBox(outcome.icon, owner, outcome.text);
    CV_TRACE(kName, L"MACリスト更新　終了");
}
