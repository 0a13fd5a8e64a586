#include "foundation/window/ProgressDialog.h"

#include <exception>
#include <utility>

#include "foundation/Trace.h"

namespace WINDOW {

ProgressDialog::ProgressDialog(Parts parts)
    : _parts(std::move(parts)), _status(kStatusPosted, kStatusTimer, _parts.statusId, kShowInterval) {
    AddHandler(WM_INITDIALOG, [this](HWND hwnd, UINT, WPARAM, LPARAM) -> LRESULT {
        _window.store(hwnd);
        _cancelled = false;
        _workEnded = false;
        _status.Reset();
        CenterWindow(hwnd, _owner);
        // The dialog ends only when the program closes it.
        EnableMenuItem(GetSystemMenu(hwnd, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
        return TRUE;
    });
    AddHandler(kStatusPosted, [this](HWND hwnd, UINT, WPARAM, LPARAM) -> LRESULT {
        _status.OnPosted(hwnd);
        return 0;
    });
    AddHandler(WM_TIMER, [this](HWND hwnd, UINT, WPARAM wParam, LPARAM) -> LRESULT {
        if (wParam == kStatusTimer) _status.OnTimer(hwnd);
        return 0;
    });
    AddHandler(WM_DESTROY, [this](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
        _window.store(nullptr);
        return 0;
    });
}

ProgressDialog::~ProgressDialog() { _hwnd = nullptr; }

int ProgressDialog::DoModal(HINSTANCE instance, HWND owner) {
    if (!_modalHandlers) {
        // After every other close handler, the dialog's own and the run's.
        _modalHandlers = true;
        AddHandler(WM_CLOSE, [this](HWND hwnd, UINT, WPARAM, LPARAM) -> LRESULT {
            // The last text posted is shown before the dialog ends.
            _status.OnTimer(hwnd);
            if (!_workEnded) _cancelled = true;
            EndDialog(hwnd, modalResult);
            return 0;
        });
    }
    return static_cast<int>(BaseDlg::DoModal(instance, _parts.templateId, owner));
}

int ProgressDialog::Run(const std::shared_ptr<ProgressDialog>& dialog, PROGRESS::Work& work,
                        const std::wstring& traceName, HINSTANCE instance, HWND owner) {
    // The handlers stay with the dialog: they reach the work only while this
    // run lasts, and the dialog only through a weak pointer (it holds them).
    // The work's end reaches only this record, on any thread.
    struct Running {
        PROGRESS::Work* work = nullptr;
        std::wstring traceName;
        std::exception_ptr failure;  // what kept the work from starting
        std::atomic<bool> ended{false};
    };
    auto running = std::make_shared<Running>();
    running->work = &work;
    running->traceName = traceName;
    std::weak_ptr<ProgressDialog> weak = dialog;
    dialog->AddHandler(WM_INITDIALOG, [running, weak](HWND hwnd, UINT, WPARAM, LPARAM) -> LRESULT {
        auto self = weak.lock();
        if (!self || !running->work) return 0;
        try {
            // Posted: the end may come on any thread, holding any lock.
            running->work->Start(self, [running, hwnd] {
                running->ended = true;
                PostMessageW(hwnd, WM_CLOSE, 0, 0);
            });
        } catch (...) {
            // Work that cannot start ends at once, unfinished; the failure
            // goes to the caller once the dialog is gone.
            CV_TRACE(running->traceName.c_str(), self->_parts.startFailed);
            running->failure = std::current_exception();
            running->ended = true;
            self->modalResult = 0;
            PostMessageW(hwnd, WM_CLOSE, 0, 0);
        }
        return 0;
    });
    dialog->AddHandler(WM_COMMAND, [running, weak](HWND hwnd, UINT, WPARAM wParam, LPARAM) -> LRESULT {
        auto self = weak.lock();
        if (!self || !running->work || running->ended || LOWORD(wParam) != self->_parts.cancelId) return 0;
        CV_TRACE(running->traceName.c_str(), L"キャンセルボタン 押下");
        self->_cancelled = true;
        self->_show_cancelling(hwnd);
        running->work->Cancel();
        return 0;
    });
    dialog->AddHandler(WM_CLOSE, [running, weak](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
        auto self = weak.lock();
        if (!self || !running->work) return 0;
        if (running->ended) {
            self->_workEnded = true;
        } else {
            // Closed while the work still runs: the work is cancelled.
            running->work->Cancel();
        }
        return 0;
    });
    const int result = dialog->DoModal(instance, owner);
    running->work = nullptr;
    if (running->failure) std::rethrow_exception(running->failure);
    return result;
}

void ProgressDialog::_show_cancelling(HWND hwnd) {
    if (!_parts.cancelling.empty()) _status.ShowNow(hwnd, _parts.cancelling);
}

INT_PTR ProgressDialog::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // The system menu's Close is greyed, but Alt+F4 still asks for it.
    if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE) return TRUE;
    if (!HasHandler(message)) return FALSE;
    Dispatch(hwnd, message, wParam, lParam);
    return TRUE;
}

void ProgressDialog::PostStatusText(const std::wstring& text) { _status.Post(_window.load(), text); }

void ProgressDialog::SetStatusText(const std::wstring& text) {
    HWND dialog = _window.load();
    if (!dialog) return;
    SendDlgItemMessageW(dialog, _parts.statusId, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

}  // namespace WINDOW
