#pragma once
// The modal window that work shows while it runs: two progress bars, a
// status text and a cancel button. It is the progress sink of the work:
// searchers and their workers move the bars and write the status text from
// their own threads. Run shows it over the work and closes it when the work
// has ended; the user cannot close it from its system menu.

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/Synchronization.h"
#include "foundation/Progress.h"
#include "foundation/UniqueHandle.h"
#include "foundation/WindowMsgDispatcher.h"
#include "foundation/window/BaseDlg.h"
#include "foundation/window/PostedText.h"
#include "foundation/window/ProgressImple.h"
#include "resources/search_progress_ids.h"

class SearchProgressDialog : public BaseDlg, public CTRL::WindowMsgDispatcher, public PROGRESS::Sink {
public:
    // One progress bar as seen by the searchers; the dialog's bars show the
    // positions scaled to their own fixed range.
    using Progress = PROGRESS::Bar;
    // The bar's own range: positions are shown as position * kBarRange / maximum.
    static constexpr int32_t kBarRange = WINDOW::ProgressImple::kBarRange;
    // A sink over a progress-bar control. `topmost` replaces the control's
    // extended style with WS_EX_TOPMOST.
    static std::shared_ptr<Progress> CreateProgress(HWND bar, bool topmost);

    // `minimise`: shown minimised; `topmostBars`: passed to both sinks;
    // `upperRange`: the upper bar's maximum.
    SearchProgressDialog(bool minimise, bool topmostBars, int32_t upperRange);
    ~SearchProgressDialog() override;

    // Dispatches the calling thread's waiting messages, then runs the dialog
    // modally over the owner. Returns the modal result.
    int DoModal(HINSTANCE instance, HWND owner);

    // Runs the work behind the dialog, modally over the owner, once per
    // dialog: the work starts with the dialog as its sink when the dialog is
    // up; the cancel button shows "キャンセル中…" and cancels the work; the
    // dialog closes when the work is done, or at once when it cannot start.
    // Trace lines go under `traceName`. Returns the modal result; work that
    // could not start throws what its start threw once the dialog is gone.
    static int Run(const std::shared_ptr<SearchProgressDialog>& dialog, PROGRESS::Work& work,
                   const std::wstring& traceName, HINSTANCE instance, HWND owner);

    INT_PTR DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

    // Null until the dialog has been initialised.
    std::shared_ptr<Progress> Upper() const override { return _upper; }
    std::shared_ptr<Progress> Lower() const override { return _lower; }
    // Signalled once both sinks exist; reset when the dialog is closed.
    HANDLE InitialisedEvent() const { return _initialised.get(); }
    // WM_SETTEXT to the status text (from any thread; does nothing before the
    // dialog exists).
    void SetStatusText(const std::wstring& text) override;
    // The same without waiting for the dialog's thread: the text is kept and
    // shown when the dialog gets to it; of several texts posted meanwhile
    // the last one is shown.
    void PostStatusText(const std::wstring& text) override;
    // The cancel button was pressed (while Run ran the work).
    bool IsCancelled() const override { return _cancelled.load(); }
    static constexpr UINT kStatusPosted = WM_APP + 23;
    static constexpr UINT_PTR kStatusTimer = 23;
    // The least time (ms) between two shown texts, and between two shown
    // positions of a bar: ten a second look smooth, and each is a round of
    // calls to the window system's server, which a sweep's packets wait
    // behind.
    static constexpr UINT kShowInterval = WINDOW::ProgressImple::kShowInterval;

    int32_t modalResult = 1;

private:
    LRESULT _on_init(HWND hwnd);
    LRESULT _on_close(HWND hwnd);
    // Shows "キャンセル中…" at once, also over a text still waiting to be
    // shown (the dialog's thread).
    void _show_cancelling(HWND hwnd);

    WINDOW::PostedText _status{kStatusPosted, kStatusTimer, IDC_PROGRESS_STATUS, kShowInterval};
    std::shared_ptr<Progress> _upper;
    std::shared_ptr<Progress> _lower;
    SYSTEM::UniqueHandle _initialised;
    bool _modal_handlers = false;
    std::atomic<bool> _cancelled{false};
    bool _minimise;
    bool _topmostBars;
    int32_t _upperRange;
};

// The progress dialog as the runner of work (minimised, topmost bars and the
// upper range as the look says).
class ProgressDialogRunner : public PROGRESS::Runner {
public:
    // Null: the program's module, which holds the dialog's template.
    explicit ProgressDialogRunner(HINSTANCE instance = nullptr) : _instance(instance) {}
    int Run(PROGRESS::Work& work, const PROGRESS::Look& look, HWND owner) override;

private:
    HINSTANCE _instance;
};
