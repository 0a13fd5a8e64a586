#pragma once
// The modal progress dialog of the bulk address conversion: one bar, a
// status text ("読込中...", then the "%d/%d" counter) and "キャンセル". It is
// the run's progress sink: the run's threads move the bar and post the text
// from their own threads, and nothing they do waits for the dialog's thread.
// Once the dialog is closed its bar is a PROGRESS::NullProgress.

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/Progress.h"
#include "foundation/Synchronization.h"
#include "foundation/WindowMsgDispatcher.h"
#include "foundation/window/BaseDlg.h"
#include "foundation/window/PostedText.h"
#include "foundation/window/ProgressImple.h"
#include "resources/bulk_convert_ids.h"

class BulkConvhProgressDialog : public BaseDlg, public CTRL::WindowMsgDispatcher, public PROGRESS::Sink {
public:
    using Progress = PROGRESS::Bar;

    static constexpr UINT kStatusPosted = WM_APP + 31;
    static constexpr UINT kFinishPosted = WM_APP + 32;
    static constexpr UINT_PTR kStatusTimer = 31;

    // `maximum`: the bar's first maximum.
    explicit BulkConvhProgressDialog(int32_t maximum = 100);
    ~BulkConvhProgressDialog() override;

    // Adds the handlers that end the dialog (cancel, close) after the
    // owner's, then runs it modally over the owner: 0 when the work ended it
    // (Finish), the end code (1) when the user cancelled.
    int DoModal(HINSTANCE instance, HWND owner);
    // From any thread: ends the dialog with 0 (posted).
    void Finish();

    INT_PTR DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

    // The bar; null before the dialog is up.
    std::shared_ptr<Progress> Upper() const override { return _progress.load(); }
    std::shared_ptr<Progress> Lower() const override { return _progress.load(); }
    // WM_SETTEXT to the status text (waits for the dialog's thread).
    void SetStatusText(const std::wstring& text) override;
    // Kept and shown when the dialog's thread gets to it, at most ten
    // times a second; of several texts meanwhile the last one is shown.
    void PostStatusText(const std::wstring& text) override;
    bool IsCancelled() const override { return _cancelled.load(); }

    HWND Handle() const { return _window.load(); }
    // The status text as last shown.
    std::wstring ShownStatus() { return _status.Shown(); }

    int32_t endCode = 1;

private:
    LRESULT _on_init(HWND hwnd);

    std::atomic<std::shared_ptr<Progress>> _progress;
    std::atomic<HWND> _window{nullptr};
    std::atomic<bool> _cancelled{false};
    WINDOW::PostedText _status{kStatusPosted, kStatusTimer, IDC_BCV_PROGRESS_STATUS,
                               WINDOW::ProgressImple::kShowInterval};
    bool _modal_handlers = false;
    int32_t _maximum;
};
