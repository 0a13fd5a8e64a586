#pragma once
// The progress dialog of the MAC vendor list update: a bar of three steps,
// the step counter, the message line and a cancel button. The update's job
// runs behind it through WINDOW::ProgressDialog::Run and shows its steps in
// it from its own thread; the cancel button (or Escape) says
// "MACリストの更新をキャンセル中…", is disabled and cancels the job.

#include <windows.h>

#include <memory>
#include <string>

#include "app/MacListWorker.h"
#include "foundation/Progress.h"
#include "foundation/Synchronization.h"
#include "foundation/window/CommonControl.h"
#include "foundation/window/ProgressDialog.h"

class MacListProgressDialog : public WINDOW::ProgressDialog, public WORKER::MacListWorker::Display {
public:
    MacListProgressDialog();
    ~MacListProgressDialog() override = default;

    INT_PTR DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

    // The bar of the three steps (both bars of the sink); after WM_CLOSE one
    // that shows nothing.
    std::shared_ptr<PROGRESS::Bar> Upper() const override;
    std::shared_ptr<PROGRESS::Bar> Lower() const override { return Upper(); }

    // The counter "step/3" (any thread).
    void SetCounter(int step);

    // MacListWorker::Display (any thread).
    void Show(const std::wstring& message, int step) override;
    void StepBar() override;

private:
    // WM_INITDIALOG: the bar (0..3, step 1) and the first texts.
    void _set_up(HWND hwnd);
    // WM_CLOSE: later progress goes nowhere.
    void _drop_progress();
    void _show_cancelling(HWND hwnd) override;

    mutable SlimLock _lock;  // guards the two below
    std::shared_ptr<PROGRESS::Bar> _progress = std::make_shared<PROGRESS::NullProgress>();
    std::shared_ptr<WINDOW::StaticText> _counter;
};

// Runs the update behind the progress dialog, owned by `owner`, and tells the
// user how it ended. The registry's address comes from the settings file.
void UpdateMacList(HWND owner);
// The same with the job's options given (the address, the folder, the pauses).
void UpdateMacList(HWND owner, const WORKER::MacListWorker::Options& options);
