#pragma once
// A modal dialog that shows the progress of work while the work runs, and is
// the work's progress sink: the work moves its bars and writes its status
// text from its own threads. Run is the one way work runs behind such a
// dialog: the work starts with the dialog as its sink once the dialog is up;
// the cancel button shows the dialog's cancel text and asks the work to end;
// the dialog closes when the work has ended, or at once when the work cannot
// start. The user cannot close it from its system menu or with Alt+F4; a
// close by the program before the work has ended counts as a cancel. Each
// kind of dialog gives its template, its cancel button, its status text and
// what it shows on a cancel, and builds its bars.

#include <windows.h>

#include <atomic>
#include <memory>
#include <string>

#include "foundation/Progress.h"
#include "foundation/WindowMsgDispatcher.h"
#include "foundation/window/BaseDlg.h"
#include "foundation/window/PostedText.h"
#include "foundation/window/ProgressImple.h"

namespace WINDOW {

class ProgressDialog : public BaseDlg, public CTRL::WindowMsgDispatcher, public PROGRESS::Sink {
public:
    // What one kind of dialog is made of.
    struct Parts {
        int templateId;
        int cancelId;  // the cancel button
        int statusId;  // the status text
        // Shown in the status text when the user cancels; empty: the text
        // stays as it is.
        std::wstring cancelling;
        // The trace line when the work cannot start.
        std::wstring startFailed;
    };

    static constexpr UINT kStatusPosted = WM_APP + 23;
    static constexpr UINT_PTR kStatusTimer = 23;
    // The least time (ms) between two shown texts, and between two shown
    // positions of a bar: ten a second look smooth, and each is a round of
    // calls to the window system's server, which the work's threads wait
    // behind.
    static constexpr UINT kShowInterval = ProgressImple::kShowInterval;

    ~ProgressDialog() override;

    // Runs the work behind the dialog, modally over the owner, once per
    // dialog (see above). Trace lines go under `traceName`. Returns the modal
    // result; work that could not start throws what its start threw once
    // the dialog is gone.
    static int Run(const std::shared_ptr<ProgressDialog>& dialog, PROGRESS::Work& work, const std::wstring& traceName,
                   HINSTANCE instance, HWND owner);

    // Runs the dialog modally over the owner (without work: only the program
    // closes it). Returns the modal result.
    virtual int DoModal(HINSTANCE instance, HWND owner);

    INT_PTR DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

    // WM_SETTEXT to the status text (from any thread; does nothing while the
    // dialog is not up).
    void SetStatusText(const std::wstring& text) override;
    // The same without waiting for the dialog's thread: the text is kept and
    // shown when the dialog gets to it, at most every kShowInterval ms; of
    // several texts posted meanwhile the last one is shown, and the last one
    // is shown before the dialog closes.
    void PostStatusText(const std::wstring& text) override;
    // The user cancelled, or the dialog was closed before the work had ended.
    bool IsCancelled() const override { return _cancelled.load(); }
    // The status text as last shown through the two calls above.
    std::wstring ShownStatus() { return _status.Shown(); }

    // The result the dialog ends with: 1, or 0 when the work could not start.
    int32_t modalResult = 1;

protected:
    explicit ProgressDialog(Parts parts);

    // The dialog's thread, when the user cancels, before the work is asked
    // to end: shows the cancel text at once, also over a text still waiting
    // to be shown.
    virtual void _show_cancelling(HWND hwnd);

private:
    const Parts _parts;
    PostedText _status;
    std::atomic<HWND> _window{nullptr};
    std::atomic<bool> _cancelled{false};
    // The work said it has ended (or never started): a close is no cancel.
    std::atomic<bool> _workEnded{false};
    bool _modalHandlers = false;
};

}  // namespace WINDOW
