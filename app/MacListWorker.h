#pragma once
// The MAC vendor list update's job: it downloads the registry's CSV, builds
// maclist.ini from it beside the old list and puts the new list in place in
// one step. The old list stays as it was unless the new one is complete.

#include <windows.h>

#include <atomic>
#include <memory>
#include <string>

#include "foundation/HttpDownload.h"
#include "foundation/Worker.h"

namespace WORKER {

class MacListWorker : public Worker_Base {
public:
    // How far the job came; the last value stays when it stops.
    enum Result : int {
        NOT_STARTED = 0,
        DOWNLOADING = 1,  // the download is under way, or failed
        BUILDING = 2,
        WRITING = 3,
        REPLACING = 4,
        DONE = 5,
        CANCELLED = 6,
    };
    // The step counter's total.
    static constexpr int kSteps = 3;

    // What the job shows while it runs; called on the job's thread.
    class Display {
    public:
        virtual ~Display() = default;
        // The message line and the counter "step/3".
        virtual void Show(const std::wstring& message, int step) = 0;
        // One step of the bar.
        virtual void StepBar() = 0;
    };

    struct Options {
        std::wstring url;     // the registry's CSV
        std::wstring folder;  // the list's folder: the program's when empty
        DWORD pauseMs = 500;  // the pause after each shown step
    };

    MacListWorker(std::shared_ptr<Display> display, Options options);
    ~MacListWorker() override = default;

    void exec() override;
    // The user's cancel (any thread): seen at the job's next check point; a
    // download under way is ended at once.
    void RequestCancel();
    bool CancelRequested() const { return _cancelRequested.load(); }

    int ResultCode() const { return _result.load(); }
    // Why the download failed (result DOWNLOADING); else empty.
    std::wstring ErrorText() const;

    // The file names in the folder.
    static constexpr const wchar_t* kDownloadFile = L"oui.tmp";
    static constexpr const wchar_t* kListFile = L"maclist.ini";
    static constexpr const wchar_t* kNewListFile = L"maclist.ini.tmp";

private:
    struct Cancelled {};
    void _run();
    void _show(const std::wstring& message, int step);
    void _step();
    void _pause() const;
    void _check_cancel() const;
    std::wstring _file(const wchar_t* name) const;

    std::shared_ptr<Display> _display;
    Options _options;
    std::atomic<int> _result{NOT_STARTED};
    std::atomic<bool> _cancelRequested{false};
    SYSTEM::HttpCancel _downloadCancel;
    mutable SlimLock _errorLock;
    std::wstring _errorText;
};

}  // namespace WORKER

// The text and icon of the box that tells the user how the update ended.
struct MacListOutcome {
    std::wstring text;
    UINT icon;
};
MacListOutcome MacListResultMessage(int resultCode, const std::wstring& errorText);
