#pragma once
// Runs the entries of one command runner run one after another: each entry
// goes into the history list and the output, its job (a child process, or
// the WHOIS client for "WHOIS") runs while its output is shown every half
// second, and the user's cancel request is answered with questions.

#include <windows.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Synchronization.h"
#include "foundation/UniqueHandle.h"
#include "foundation/Worker.h"
#include "tools/cmd/CmdWorker.h"

namespace CMD {

// What the worker needs of the command runner window. Called on the
// worker's thread; the window passes the calls on to its own thread.
class CommandView {
public:
    virtual ~CommandView() = default;
    virtual int HistoryCount() = 0;
    virtual void DeleteHistory(int index) = 0;
    virtual void AppendHistory(const std::wstring& line) = 0;
    virtual void SelectHistory(int index) = 0;
    virtual std::wstring OutputText() = 0;
    // Removes the first `chars` characters of the output.
    virtual void RemoveOutputHead(size_t chars) = 0;
    // Appends at the end of the output and scrolls to it.
    virtual void AppendOutput(const std::wstring& text) = 0;
    // A message box of the window captioned "コマンド実行"; the button id.
    virtual int Ask(const std::wstring& text, UINT type) = 0;
};

// The most characters the output holds: it stays below this.
constexpr size_t kMaxOutputChars = 30000;
// The most entries the history list holds before an entry is added.
constexpr int kMaxHistoryEntries = 100;

// How much of the head of the output goes so that the output and the new
// text stay below kMaxOutputChars: whole lines only. `dropNew` is how much
// of the head of the new text goes as well (when it alone is too long).
// False when no cut at a line start is enough.
bool FitOutput(const std::wstring& output, const std::wstring& added, size_t& removeHead, size_t& dropNew);

}  // namespace CMD

namespace WORKER {

class CommandWoker : public Worker_Base {
public:
    // The three lists have one element per entry. Mode 2 runs every entry
    // in turn; any other mode the first entry only.
    CommandWoker(const std::vector<std::wstring>& names, const std::vector<std::wstring>& commandLines,
                 const std::vector<std::wstring>& arguments, CMD::CommandView& view, int mode);
    ~CommandWoker() override;

    void exec() override;
    // The user's cancel request: answered with a question at the next poll.
    void Cancel() override;
    // The current job's; a worker between jobs counts as done.
    DWORD Wait(DWORD milliseconds) override;
    bool IsDone() override;
    // Program end: the run stops at once, without questions, and a running
    // child is ended.
    void Stop();

    int Mode() const { return _mode; }
    static constexpr DWORD kPollMs = 500;

private:
    enum COMMAND_WK { CANCEL_ALL = 1, STOPPED = 2 };
    void _run_entry(size_t index);
    void _show_new_output();
    bool _more_entries(size_t index) const { return _mode == 2 && index + 1 < _names.size(); }
    void _question_flow(size_t index, bool& cancelEntry);
    int _ask(const std::wstring& text, UINT type);
    std::shared_ptr<Command_Common> _current_job();

    std::vector<std::wstring> _names;
    std::vector<std::wstring> _commandLines;
    std::vector<std::wstring> _arguments;
    CMD::CommandView& _view;
    int _mode;
    std::wstring _line;
    size_t _shown = 0;
    int _deletedHistory = 0;
    CriticalSection _jobLock;
    std::shared_ptr<Command_Common> _job;
    std::atomic<bool> _request{false};
    std::atomic<bool> _stopping{false};
    SYSTEM::UniqueHandle _wake;
};

}  // namespace WORKER
