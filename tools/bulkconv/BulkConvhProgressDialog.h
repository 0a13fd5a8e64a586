#pragma once
// The modal progress dialog of the bulk address conversion: one bar, a
// status text ("読込中...", then the "%d/%d" counter) and "キャンセル". It is
// the run's progress sink: the run's threads move the bar and post the text
// from their own threads, and nothing they do waits for the dialog's thread.
// The run goes behind it through WINDOW::ProgressDialog::Run; Escape is the
// cancel button. Once the dialog is closed its bar is a
// PROGRESS::NullProgress.

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>

#include "foundation/Progress.h"
#include "foundation/window/ProgressDialog.h"
#include "resources/bulk_convert_ids.h"

class BulkConvhProgressDialog : public WINDOW::ProgressDialog {
public:
    using Progress = PROGRESS::Bar;

    // `maximum`: the bar's first maximum.
    explicit BulkConvhProgressDialog(int32_t maximum = 100);
    ~BulkConvhProgressDialog() override;

    INT_PTR DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

    // The bar; null before the dialog is up.
    std::shared_ptr<Progress> Upper() const override { return _progress.load(); }
    std::shared_ptr<Progress> Lower() const override { return _progress.load(); }

    HWND Handle() const { return _window.load(); }

private:
    LRESULT _on_init(HWND hwnd);

    std::atomic<std::shared_ptr<Progress>> _progress;
    std::atomic<HWND> _window{nullptr};
    int32_t _maximum;
};
