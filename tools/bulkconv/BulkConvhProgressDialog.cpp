#include "tools/bulkconv/BulkConvhProgressDialog.h"

#include <commctrl.h>

BulkConvhProgressDialog::BulkConvhProgressDialog(int32_t maximum) : _maximum(maximum) {
    AddHandler(WM_INITDIALOG, [this](HWND hwnd, UINT, WPARAM, LPARAM) { return _on_init(hwnd); });
    // Workers may still hold the bar: from now on it shows nothing.
    AddHandler(WM_CLOSE, [this](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
        _progress.store(std::make_shared<PROGRESS::NullProgress>());
        return 0;
    });
    AddHandler(kStatusPosted, [this](HWND hwnd, UINT, WPARAM, LPARAM) -> LRESULT {
        _status.OnPosted(hwnd);
        return 0;
    });
    AddHandler(WM_TIMER, [this](HWND hwnd, UINT, WPARAM wParam, LPARAM) -> LRESULT {
        if (wParam == kStatusTimer) _status.OnTimer(hwnd);
        return 0;
    });
    // The last text posted is shown before the dialog ends.
    AddHandler(kFinishPosted, [this](HWND hwnd, UINT, WPARAM, LPARAM) -> LRESULT {
        _status.OnTimer(hwnd);
        KillTimer(hwnd, kStatusTimer);
        EndDialog(hwnd, 0);
        return 0;
    });
    AddHandler(WM_DESTROY, [this](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
        _progress.store(std::make_shared<PROGRESS::NullProgress>());
        _window.store(nullptr);
        return 0;
    });
}

BulkConvhProgressDialog::~BulkConvhProgressDialog() { _progress.store(nullptr); }

LRESULT BulkConvhProgressDialog::_on_init(HWND hwnd) {
    _window.store(hwnd);
    _cancelled = false;
    _status.Reset();
    auto bar = std::make_shared<WINDOW::ProgressImple>(GetDlgItem(hwnd, IDC_BCV_PROGRESS_BAR), false);
    bar->SetRange(_maximum);
    bar->SetStep(1);
    _progress.store(bar);
    CenterWindow(hwnd, _owner);
    SetClassLongPtrW(hwnd, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(LoadCursorW(nullptr, IDC_WAIT)));
    // Left only through "キャンセル" or by the work's end.
    EnableMenuItem(GetSystemMenu(hwnd, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
    return TRUE;
}

int BulkConvhProgressDialog::DoModal(HINSTANCE instance, HWND owner) {
    if (!_modal_handlers) {
        _modal_handlers = true;
        AddHandler(WM_COMMAND, [this](HWND hwnd, UINT, WPARAM wParam, LPARAM) -> LRESULT {
            if (LOWORD(wParam) != IDC_BCV_PROGRESS_CANCEL && LOWORD(wParam) != IDCANCEL) return 0;
            _cancelled = true;
            _progress.store(std::make_shared<PROGRESS::NullProgress>());
            EndDialog(hwnd, endCode);
            return 0;
        });
        AddHandler(WM_CLOSE, [this](HWND hwnd, UINT, WPARAM, LPARAM) -> LRESULT {
            _cancelled = true;
            EndDialog(hwnd, endCode);
            return 0;
        });
        AddHandler(WM_DESTROY, [](HWND hwnd, UINT, WPARAM, LPARAM) -> LRESULT {
            SetClassLongPtrW(hwnd, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(LoadCursorW(nullptr, IDC_ARROW)));
            return 0;
        });
    }
    return static_cast<int>(BaseDlg::DoModal(instance, IDD_BCV_PROGRESS, owner));
}

void BulkConvhProgressDialog::Finish() {
    if (HWND dialog = _window.load()) PostMessageW(dialog, kFinishPosted, 0, 0);
}

INT_PTR BulkConvhProgressDialog::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // The system menu's Close is greyed, but Alt+F4 still asks for it.
    if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE) return TRUE;
    if (!HasHandler(message)) return FALSE;
    Dispatch(hwnd, message, wParam, lParam);
    return TRUE;
}

void BulkConvhProgressDialog::PostStatusText(const std::wstring& text) { _status.Post(_window.load(), text); }

void BulkConvhProgressDialog::SetStatusText(const std::wstring& text) {
    HWND dialog = _window.load();
    if (!dialog) return;
    SendDlgItemMessageW(dialog, IDC_BCV_PROGRESS_STATUS, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}
