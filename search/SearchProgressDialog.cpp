#include "search/SearchProgressDialog.h"

#include <commctrl.h>

#include "foundation/window/ProgressImple.h"

std::shared_ptr<SearchProgressDialog::Progress> SearchProgressDialog::CreateProgress(HWND bar, bool topmost) {
    return std::make_shared<WINDOW::ProgressImple>(bar, topmost);
}

SearchProgressDialog::SearchProgressDialog(bool minimise, bool topmostBars, int32_t upperRange)
    : WINDOW::ProgressDialog(
          {IDD_SEARCH_PROGRESS, IDC_PROGRESS_CANCEL, IDC_PROGRESS_STATUS, L"キャンセル中…", L"検索スレッド生成失敗"}),
      _initialised(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      _minimise(minimise),
      _topmostBars(topmostBars),
      _upperRange(upperRange) {
    AddHandler(WM_INITDIALOG, [this](HWND hwnd, UINT, WPARAM, LPARAM) { return _on_init(hwnd); });
    AddHandler(WM_CLOSE, [this](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
        ResetEvent(_initialised.get());
        return 0;
    });
    AddHandler(WM_DESTROY, [](HWND hwnd, UINT, WPARAM, LPARAM) -> LRESULT {
        SetClassLongPtrW(hwnd, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(LoadCursorW(nullptr, IDC_ARROW)));
        return 0;
    });
}

SearchProgressDialog::~SearchProgressDialog() {
    _upper.reset();
    _lower.reset();
}

LRESULT SearchProgressDialog::_on_init(HWND hwnd) {
    _upper = CreateProgress(GetDlgItem(hwnd, IDC_PROGRESS_UPPER), _topmostBars);
    _lower = CreateProgress(GetDlgItem(hwnd, IDC_PROGRESS_LOWER), _topmostBars);
    _upper->SetRange(_upperRange);
    SetClassLongPtrW(hwnd, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(LoadCursorW(nullptr, IDC_WAIT)));
    if (_minimise) ShowWindow(hwnd, SW_MINIMIZE);
    SetEvent(_initialised.get());
    return TRUE;
}

int SearchProgressDialog::DoModal(HINSTANCE instance, HWND owner) {
    MSG msg;
    while (PeekMessageW(&msg, _hwnd, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return WINDOW::ProgressDialog::DoModal(instance, owner);
}

int ProgressDialogRunner::Run(PROGRESS::Work& work, const PROGRESS::Look& look, HWND owner) {
    auto dialog = std::make_shared<SearchProgressDialog>(look.minimise, look.topmostBars, look.upperRange);
    return SearchProgressDialog::Run(dialog, work, look.traceName, _instance ? _instance : GetModuleHandleW(nullptr),
                                     owner);
}
