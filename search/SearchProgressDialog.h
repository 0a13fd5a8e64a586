#pragma once
// The modal window that a search shows while it runs: two progress bars, a
// status text and a cancel button. It is the progress sink of the work:
// searchers and their workers move the bars and write the status text from
// their own threads. Run (WINDOW::ProgressDialog) shows it over the work and
// closes it when the work has ended; the cancel button shows "キャンセル中…";
// the user cannot close it from its system menu.

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/Progress.h"
#include "foundation/UniqueHandle.h"
#include "foundation/window/ProgressDialog.h"
#include "foundation/window/ProgressImple.h"
#include "resources/search_progress_ids.h"

class SearchProgressDialog : public WINDOW::ProgressDialog {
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
    int DoModal(HINSTANCE instance, HWND owner) override;

    // Null until the dialog has been initialised.
    std::shared_ptr<Progress> Upper() const override { return _upper; }
    std::shared_ptr<Progress> Lower() const override { return _lower; }
    // Signalled once both sinks exist; reset when the dialog is closed.
    HANDLE InitialisedEvent() const { return _initialised.get(); }

private:
    LRESULT _on_init(HWND hwnd);

    std::shared_ptr<Progress> _upper;
    std::shared_ptr<Progress> _lower;
    SYSTEM::UniqueHandle _initialised;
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
