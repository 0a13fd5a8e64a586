#pragma once
// The bulk address conversion "IPアドレス一括変換": a tool window that takes a
// source text file and a destination file and writes a copy of the source
// in which the IP addresses are replaced by their host names, behind a
// modal progress dialog; afterwards it offers to open the copy in the text
// editor.

#include <windows.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "foundation/window/BaseMdiChild.h"
#include "foundation/window/EventMap.h"
#include "tools/bulkconv/BulkConvhProgressDialog.h"
#include "tools/bulkconv/ConvContext.h"

namespace SYSTEM {
class OpenFileDlg;
}

class BulkConvDlg : public BaseMdiChild {
public:
    class ConvThread;

    BulkConvDlg();
    ~BulkConvDlg() override;

    // The dialog procedure of template 147: hands every message to the one
    // window's handler map.
    static INT_PTR CALLBACK DlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static BulkConvDlg* Current();

    LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

    // The progress dialog of the current or last run (null before the
    // first), and the outcome of the last run that ended.
    std::shared_ptr<BulkConvhProgressDialog> ProgressDialog() const { return _progress; }
    BULKCONV::Outcome LastOutcome() const { return _lastOutcome; }

private:
    INT_PTR OnInitDialog(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR OnCommand(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void OnSrcBrowse();
    void OnDestBrowse();
    void OnConvert();
    void OnClose();
    // Reads and checks a path field; false after the message, with the
    // field's text selected.
    bool CheckPath(int id, std::wstring& text);
    void BrowseFile(int editId, int labelId, bool open);
    void _select(int id);

    EventMap<int> _events;
    std::map<int, std::function<void(WORD, LPARAM)>> _commands;
    std::shared_ptr<BulkConvhProgressDialog> _progress;
    std::unique_ptr<ConvThread> _conversion;
    std::unique_ptr<SYSTEM::OpenFileDlg> _fileDialog;
    BULKCONV::Outcome _lastOutcome = BULKCONV::Outcome::Cancelled;
};

// The conversion thread of one run. The run's context is shared with the
// thread, so a cancel never reaches a context that is gone.
class BulkConvDlg::ConvThread {
public:
    // Starts the run on its own thread; `done` is called on that thread
    // when the run has ended (it only posts). Throws std::system_error when
    // no thread can be had.
    static std::unique_ptr<ConvThread> start(std::shared_ptr<PROGRESS::Sink> sink, const std::wstring& source,
                                             const std::wstring& destination, std::function<void()> done);
    // Waits for the thread.
    ~ConvThread();
    ConvThread(const ConvThread&) = delete;
    ConvThread& operator=(const ConvThread&) = delete;

    // Stops the lookups and the writing (nothing is written) unless the run
    // has finished.
    void Cancel();
    bool IsFinished() const { return _finished.load(); }
    BULKCONV::Outcome Outcome() const { return _outcome.load(); }

private:
    explicit ConvThread(std::shared_ptr<ConvContext> context) : _context(std::move(context)) {}

    std::shared_ptr<ConvContext> _context;
    std::atomic<bool> _finished{false};
    std::atomic<BULKCONV::Outcome> _outcome{BULKCONV::Outcome::Cancelled};
    std::thread _thread;
};
