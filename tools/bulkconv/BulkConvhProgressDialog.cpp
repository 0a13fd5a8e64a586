#include "tools/bulkconv/BulkConvhProgressDialog.h"

#include <commctrl.h>

#include "foundation/window/ProgressImple.h"

BulkConvhProgressDialog::BulkConvhProgressDialog(int32_t maximum)
    : WINDOW::ProgressDialog(
          {IDD_BCV_PROGRESS, IDC_BCV_PROGRESS_CANCEL, IDC_BCV_PROGRESS_STATUS, L"", L"変換スレッド生成失敗"}),
      _maximum(maximum) {
    AddHandler(WM_INITDIALOG, [this](HWND hwnd, UINT, WPARAM, LPARAM) { return _on_init(hwnd); });
    // Workers may still hold the bar: from now on it shows nothing.
    AddHandler(WM_CLOSE, [this](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
        _progress.store(std::make_shared<PROGRESS::NullProgress>());
        return 0;
    });
    AddHandler(WM_DESTROY, [this](HWND hwnd, UINT, WPARAM, LPARAM) -> LRESULT {
        _progress.store(std::make_shared<PROGRESS::NullProgress>());
        _window.store(nullptr);
        SetClassLongPtrW(hwnd, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(LoadCursorW(nullptr, IDC_ARROW)));
        return 0;
    });
}

BulkConvhProgressDialog::~BulkConvhProgressDialog() { _progress.store(nullptr); }

LRESULT BulkConvhProgressDialog::_on_init(HWND hwnd) {
    _window.store(hwnd);
    auto bar = std::make_shared<WINDOW::ProgressImple>(GetDlgItem(hwnd, IDC_BCV_PROGRESS_BAR), false);
    bar->SetRange(_maximum);
    bar->SetStep(1);
    _progress.store(bar);
    SetClassLongPtrW(hwnd, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(LoadCursorW(nullptr, IDC_WAIT)));
    return TRUE;
}

INT_PTR BulkConvhProgressDialog::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Escape is the cancel button.
    if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) wParam = MAKEWPARAM(IDC_BCV_PROGRESS_CANCEL, BN_CLICKED);
    return WINDOW::ProgressDialog::DialogProc(hwnd, message, wParam, lParam);
}
