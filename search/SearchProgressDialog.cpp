#include "search/SearchProgressDialog.h"

#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <system_error>

#include "foundation/CriticalSection.h"
#include "foundation/Trace.h"

namespace {

// One sink over a progress-bar control. The bar is told with posted
// messages, so a searcher thread never waits for the dialog's thread while
// it holds the sink's lock.
class ProgressImple : public PROGRESS::CountingBar {
public:
    ProgressImple(HWND bar, bool topmost) : _bar(bar) {
        if (!_bar) return;
        if (topmost) SetWindowLongPtrW(_bar, GWL_EXSTYLE, WS_EX_TOPMOST);
        SendMessageW(_bar, PBM_SETRANGE, 0, MAKELPARAM(0, SearchProgressDialog::kBarRange));
        SendMessageW(_bar, PBM_SETSTEP, 1, 0);
        ShowWindow(_bar, SW_SHOW);
    }

protected:
    // The lock is taken only to show a position.
    void _moved(bool always) override {
        if (!always && !_wanted(GetPos(), false)) return;
        CSLock lock(_lock);
        // The newest position: another step may have come since.
        _show(GetPos(), always);
    }

private:
    // The bar position of a sink position, in 64 bits: a position times
    // the bar's range does not fit in 32 bits once the position passes
    // 65,538. The shown value stays inside the bar's range.
    int64_t _scaled(int64_t position) {
        const int32_t maximum = GetRange();
        return std::clamp<int64_t>(position, 0, maximum) * SearchProgressDialog::kBarRange / maximum;
    }
    // Steps are shown when the bar moves by a thousandth of its range (less
    // than a pixel of any bar) and the last shown step is kShowInterval ms
    // old, or when the bar reaches either end: a sweep steps both bars once
    // per address, and every posted message and the repaint it causes are
    // trips to the window system's server.
    bool _wanted(int64_t position, bool always) {
        if (!_bar) return false;
        if (always) return true;
        const int64_t scaled = _scaled(position);
        const int64_t shown = _shown.load();
        if (scaled == shown) return false;
        if (scaled == 0 || scaled == SearchProgressDialog::kBarRange || shown < 0) return true;
        return std::abs(scaled - shown) >= SearchProgressDialog::kBarRange / 1000 &&
               GetTickCount64() - _shownTick.load() >= SearchProgressDialog::kShowInterval;
    }
    // Called with the lock held.
    void _show(int64_t position, bool always) {
        if (!_wanted(position, always)) return;
        const int64_t scaled = _scaled(position);
        _shown.store(scaled);
        _shownTick.store(GetTickCount64());
        PostMessageW(_bar, PBM_SETPOS, static_cast<WPARAM>(scaled), 0);
    }
    // The bar position last posted (-1: none yet) and when.
    std::atomic<int64_t> _shown{-1};
    std::atomic<ULONGLONG> _shownTick{0};

    HWND _bar;
    CriticalSection _lock;
};

const wchar_t* const kCancelling = L"キャンセル中…";

}  // namespace

std::shared_ptr<SearchProgressDialog::Progress> SearchProgressDialog::CreateProgress(HWND bar, bool topmost) {
    return std::make_shared<ProgressImple>(bar, topmost);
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
    // A sweep posts a text for every address. Each text shown is a round of
    // window-server calls (set text, redraw), so they are shown at most every
    // kShowInterval ms: after one is shown the post stays marked as
    // outstanding until the timer, which shows the newest text if it changed
    // meanwhile. The last text of a run is therefore shown at most one
    // interval late.
    AddHandler(kStatusPosted, [this](HWND hwnd, UINT, WPARAM, LPARAM) -> LRESULT {
        _show_status(hwnd);
        return 0;
    });
    AddHandler(WM_TIMER, [this](HWND hwnd, UINT, WPARAM wParam, LPARAM) -> LRESULT {
        if (wParam != kStatusTimer) return 0;
        KillTimer(hwnd, kStatusTimer);
        {
            CSLock lock(_status_lock);
            if (_status_text == _status_shown) {
                _status_posted = false;
                return 0;
            }
        }
        _show_status(hwnd);
        return 0;
    });
}

SearchProgressDialog::~SearchProgressDialog() {
    _upper.reset();
    _lower.reset();
    _hwnd = nullptr;
}

void SearchProgressDialog::_show_status(HWND hwnd) {
    std::wstring text;
    {
        CSLock lock(_status_lock);
        text = _status_text;
        _status_shown = text;
    }
    SetDlgItemTextW(hwnd, IDC_PROGRESS_STATUS, text.c_str());
    if (!SetTimer(hwnd, kStatusTimer, kShowInterval, nullptr)) {
        CSLock lock(_status_lock);
        _status_posted = false;
    }
}

void SearchProgressDialog::_show_cancelling(HWND hwnd) {
    _cancelled = true;
    {
        // A text waiting for the timer or a post is this one now.
        CSLock lock(_status_lock);
        _status_text = kCancelling;
        _status_shown = kCancelling;
    }
    SetDlgItemTextW(hwnd, IDC_PROGRESS_STATUS, kCancelling);
}

LRESULT SearchProgressDialog::_on_init(HWND hwnd) {
    _cancelled = false;
    {
        // A timer of an earlier run of the dialog died with its window.
        CSLock lock(_status_lock);
        _status_posted = false;
        _status_shown.clear();
    }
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
    };
    auto running = std::make_shared<Running>(Running{&work, traceName});
    std::weak_ptr<SearchProgressDialog> weak = dialog;
    dialog->AddHandler(WM_INITDIALOG, [running, weak](HWND hwnd, UINT, WPARAM, LPARAM) -> LRESULT {
        auto sink = weak.lock();
        if (!sink || !running->work) return 0;
        try {
            // Posted: the end may come on any thread, holding any lock.
            running->work->Start(sink, [hwnd] { PostMessageW(hwnd, WM_CLOSE, 0, 0); });
        } catch (const std::system_error&) {
            // Without its thread the work cannot run: the dialog ends at once.
            CV_TRACE(running->traceName.c_str(), L"検索スレッド生成失敗");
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

void SearchProgressDialog::PostStatusText(const std::wstring& text) {
    HWND dialog = _hwnd;
    if (!dialog) return;
    CSLock lock(_status_lock);
    _status_text = text;
    if (_status_posted) return;
    _status_posted = PostMessageW(dialog, kStatusPosted, 0, 0) != FALSE;
}

void SearchProgressDialog::SetStatusText(const std::wstring& text) {
    HWND dialog = _hwnd;
    if (!dialog) return;
    SendDlgItemMessageW(dialog, IDC_PROGRESS_STATUS, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}
