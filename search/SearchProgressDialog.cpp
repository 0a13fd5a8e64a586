#include "search/SearchProgressDialog.h"

#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <system_error>

#include "foundation/Synchronization.h"
#include "foundation/Trace.h"
#include "foundation/window/ProgressImple.h"

namespace {

const wchar_t* const kCancelling = L"キャンセル中…";

}  // namespace

std::shared_ptr<SearchProgressDialog::Progress> SearchProgressDialog::CreateProgress(HWND bar, bool topmost) {
    return std::make_shared<WINDOW::ProgressImple>(bar, topmost);
}

SearchProgressDialog::SearchProgressDialog(bool minimise, bool topmostBars, int32_t upperRange)
    : _initialised(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      _minimise(minimise),
      _topmostBars(topmostBars),
      _upperRange(upperRange) {
    AddHandler(WM_INITDIALOG, [this](HWND hwnd, UINT, WPARAM, LPARAM) { return _on_init(hwnd); });
    AddHandler(WM_CLOSE, [this](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
        ResetEvent(_initialised.get());
        return 0;
    });
    // A sweep posts a text for every address: shown at most every
    // kShowInterval ms.
    AddHandler(kStatusPosted, [this](HWND hwnd, UINT, WPARAM, LPARAM) -> LRESULT {
        _status.OnPosted(hwnd);
        return 0;
    });
    AddHandler(WM_TIMER, [this](HWND hwnd, UINT, WPARAM wParam, LPARAM) -> LRESULT {
        if (wParam == kStatusTimer) _status.OnTimer(hwnd);
        return 0;
    });
}

SearchProgressDialog::~SearchProgressDialog() {
    _upper.reset();
    _lower.reset();
    _hwnd = nullptr;
}

void SearchProgressDialog::_show_cancelling(HWND hwnd) {
    _cancelled = true;
    _status.ShowNow(hwnd, kCancelling);
}

LRESULT SearchProgressDialog::_on_init(HWND hwnd) {
    _cancelled = false;
    _status.Reset();
    _upper = CreateProgress(GetDlgItem(hwnd, IDC_PROGRESS_UPPER), _topmostBars);
    _lower = CreateProgress(GetDlgItem(hwnd, IDC_PROGRESS_LOWER), _topmostBars);
    _upper->SetRange(_upperRange);
    CenterWindow(hwnd, _owner);
    SetClassLongPtrW(hwnd, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(LoadCursorW(nullptr, IDC_WAIT)));
    if (_minimise) ShowWindow(hwnd, SW_MINIMIZE);
    // The dialog ends only when the search closes it.
    EnableMenuItem(GetSystemMenu(hwnd, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
    SetEvent(_initialised.get());
    return TRUE;
}

LRESULT SearchProgressDialog::_on_close(HWND hwnd) {
    EndDialog(hwnd, modalResult);
    return 0;
}

int SearchProgressDialog::DoModal(HINSTANCE instance, HWND owner) {
    MSG msg;
    while (PeekMessageW(&msg, _hwnd, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    if (!_modal_handlers) {
        _modal_handlers = true;
        AddHandler(WM_CLOSE, [this](HWND hwnd, UINT, WPARAM, LPARAM) { return _on_close(hwnd); });
        AddHandler(WM_DESTROY, [](HWND hwnd, UINT, WPARAM, LPARAM) -> LRESULT {
            SetClassLongPtrW(hwnd, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(LoadCursorW(nullptr, IDC_ARROW)));
            return 0;
        });
    }
    return static_cast<int>(BaseDlg::DoModal(instance, IDD_SEARCH_PROGRESS, owner));
}

int SearchProgressDialog::Run(const std::shared_ptr<SearchProgressDialog>& dialog, PROGRESS::Work& work,
                              const std::wstring& traceName, HINSTANCE instance, HWND owner) {
    // The handlers stay with the dialog: they reach the work only while this
    // run lasts, and the dialog only through a weak pointer (it holds them).
    struct Running {
        PROGRESS::Work* work;
        std::wstring traceName;
        std::exception_ptr failure;  // what kept the work from starting
    };
    auto running = std::make_shared<Running>(Running{&work, traceName, nullptr});
    std::weak_ptr<SearchProgressDialog> weak = dialog;
    dialog->AddHandler(WM_INITDIALOG, [running, weak](HWND hwnd, UINT, WPARAM, LPARAM) -> LRESULT {
        auto sink = weak.lock();
        if (!sink || !running->work) return 0;
        try {
            // Posted: the end may come on any thread, holding any lock.
            running->work->Start(sink, [hwnd] { PostMessageW(hwnd, WM_CLOSE, 0, 0); });
        } catch (...) {
            // Work that cannot start ends at once, unfinished; the failure
            // goes to the caller once the dialog is gone.
            CV_TRACE(running->traceName.c_str(), L"検索スレッド生成失敗");
            running->failure = std::current_exception();
            sink->modalResult = 0;
            PostMessageW(hwnd, WM_CLOSE, 0, 0);
        }
        return 0;
    });
    dialog->AddHandler(WM_COMMAND, [running, weak](HWND hwnd, UINT, WPARAM wParam, LPARAM) -> LRESULT {
        if (LOWORD(wParam) != IDC_PROGRESS_CANCEL) return 0;
        auto self = weak.lock();
        if (!self || !running->work) return 0;
        CV_TRACE(running->traceName.c_str(), L"キャンセルボタン 押下");
        self->_show_cancelling(hwnd);
        running->work->Cancel();
        return 0;
    });
    const int result = dialog->DoModal(instance, owner);
    running->work = nullptr;
    if (running->failure) std::rethrow_exception(running->failure);
    return result;
}

int ProgressDialogRunner::Run(PROGRESS::Work& work, const PROGRESS::Look& look, HWND owner) {
    auto dialog = std::make_shared<SearchProgressDialog>(look.minimise, look.topmostBars, look.upperRange);
    return SearchProgressDialog::Run(dialog, work, look.traceName, _instance ? _instance : GetModuleHandleW(nullptr),
                                     owner);
}

INT_PTR SearchProgressDialog::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // The system menu's Close is greyed, but Alt+F4 still asks for it.
    if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE) return TRUE;
    if (!HasHandler(message)) return FALSE;
    Dispatch(hwnd, message, wParam, lParam);
    return TRUE;
}

void SearchProgressDialog::PostStatusText(const std::wstring& text) { _status.Post(_hwnd, text); }

void SearchProgressDialog::SetStatusText(const std::wstring& text) {
    HWND dialog = _hwnd;
    if (!dialog) return;
    SendDlgItemMessageW(dialog, IDC_PROGRESS_STATUS, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}
