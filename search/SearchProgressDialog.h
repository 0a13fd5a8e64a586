#pragma once
// The modal window every search shows while it runs: two progress bars, a
// status text and a cancel button. Searchers and their workers move the bars
// through the two progress sinks and write the status text from their own
// threads; the search closes the dialog with WM_CLOSE when it ends. The user
// cannot close it from its system menu.

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/CriticalSection.h"
#include "foundation/UniqueHandle.h"
#include "foundation/WindowMsgDispatcher.h"
#include "foundation/window/BaseDlg.h"
#include "resources/search_progress_ids.h"

class SearchProgressDialog : public BaseDlg, public CTRL::WindowMsgDispatcher {
public:
    // One progress bar as seen by the searchers. Positions run from 0 to the
    // maximum; the bar shows them scaled to its own fixed range. Safe to call
    // from any thread.
    class Progress {
    public:
        virtual ~Progress() = default;
        // False, and nothing changes, for a maximum below 1.
        virtual bool SetRange(int32_t maximum) = 0;
        // Stores the position clamped to [0, maximum].
        virtual void SetPos(int32_t position) = 0;
        virtual int32_t GetPos() = 0;
        virtual int32_t GetRange() = 0;
        virtual void SetStep(int32_t step) = 0;
        virtual void StepIt() = 0;
    };
    // The bar's own range: positions are shown as position * kBarRange / maximum.
    static constexpr int32_t kBarRange = 32767;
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

    INT_PTR DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

    // Null until the dialog has been initialised.
    std::shared_ptr<Progress> Upper() const { return _upper; }
    std::shared_ptr<Progress> Lower() const { return _lower; }
    // Signalled once both sinks exist; reset when the dialog is closed.
    HANDLE InitialisedEvent() const { return _initialised.get(); }
    // WM_SETTEXT to the status text (from any thread; does nothing before the
    // dialog exists).
    void SetStatusText(const std::wstring& text);
    // The same without waiting for the dialog's thread: the text is kept and
    // shown when the dialog gets to it; of several texts posted meanwhile
    // the last one is shown.
    void PostStatusText(const std::wstring& text);
    static constexpr UINT kStatusPosted = WM_APP + 23;
    static constexpr UINT_PTR kStatusTimer = 23;
    // The least time (ms) between two shown texts, and between two shown
    // positions of a bar: ten a second look smooth, and each is a round of
    // calls to the window system's server, which a sweep's packets wait
    // behind.
    static constexpr UINT kShowInterval = 100;

    int32_t modalResult = 1;

private:
    LRESULT _on_init(HWND hwnd);
    LRESULT _on_close(HWND hwnd);
    void _show_status(HWND hwnd);

    CriticalSection _status_lock;
    std::wstring _status_text;
    std::wstring _status_shown;  // the text last put in the control
    bool _status_posted = false;  // a post or the timer will show _status_text
    std::shared_ptr<Progress> _upper;
    std::shared_ptr<Progress> _lower;
    SYSTEM::UniqueHandle _initialised;
    bool _modal_handlers = false;
    bool _minimise;
    bool _topmostBars;
    int32_t _upperRange;
};

