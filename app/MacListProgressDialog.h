#pragma once
// The progress dialog of the MAC vendor list update: a bar of three steps,
// the step counter, the message line and a cancel button. The update's job
// shows its steps in it from its own thread.

#include <windows.h>

#include <memory>
#include <string>

#include "app/MacListWorker.h"
#include "foundation/Progress.h"
#include "foundation/Synchronization.h"
#include "foundation/WindowMsgDispatcher.h"
#include "foundation/window/BaseDlg.h"
#include "foundation/window/CommonControl.h"

class MacListProgressDialog : public BaseDlg, public WORKER::MacListWorker::Display {
public:
    MacListProgressDialog() = default;
    ~MacListProgressDialog() override = default;

    // Several handlers per message, run in the order added.
    CTRL::WindowMsgDispatcher& Dispatcher() { return _dispatcher; }
    INT_PTR DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

    // WM_INITDIALOG: the bar (0..3, step 1), the texts, centred on the
    // owner, no usable close box.
    void SetUp(HWND hwnd);
    // WM_CLOSE: later progress goes nowhere.
    void DropProgress();

    void SetMessage(const std::wstring& text);
    void SetCounter(int step);

    // MacListWorker::Display (any thread).
    void Show(const std::wstring& message, int step) override;
    void StepBar() override;

private:
    CTRL::WindowMsgDispatcher _dispatcher;
    SlimLock _lock;  // guards the three below
    std::shared_ptr<PROGRESS::Bar> _progress = std::make_shared<PROGRESS::NullProgress>();
    std::shared_ptr<WINDOW::StaticText> _message;
    std::shared_ptr<WINDOW::StaticText> _counter;
};

// Runs the update behind the progress dialog, owned by `owner`, and tells the
// user how it ended. The registry's address comes from the settings file.
void UpdateMacList(HWND owner);
// The same with the job's options given (the address, the folder, the pauses).
void UpdateMacList(HWND owner, const WORKER::MacListWorker::Options& options);
