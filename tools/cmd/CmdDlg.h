#pragma once
// The command runner window "コマンド実行": the user composes a command line
// for one of the system's network commands from lists, runs it as a child
// process and reads its output (result page); every run goes into the
// history list (history page), which can be run again, reordered, saved
// and loaded. One object lives as long as the main window; its MDI child
// opens and closes with the tool.

#include <windows.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/window/OpenFileDlg.h"
#include "foundation/window/BaseMdiChild.h"
#include "foundation/window/EventMap.h"
#include "tools/cmd/CmdHlpDlg.h"
#include "tools/cmd/CommandForm.h"

namespace WORKER {
class CommandWoker;
}

// The entries of one run: command names, argument texts and the full
// command lines, one element per entry.
struct PendingRun {
    std::vector<std::wstring> names;
    std::vector<std::wstring> arguments;
    std::vector<std::wstring> lines;
    void Clear() {
        names.clear();
        arguments.clear();
        lines.clear();
    }
};

class CmdDlg : public BaseMdiChild {
public:
    // What the window needs of the main window: greying its toolbar while
    // a run is busy, and keeping the window's own menu usable meanwhile
    // (the popup, or null when the window leaves the menu bar).
    struct Frame {
        std::function<void(bool enable)> updateToolbar;
        std::function<void(HMENU popup)> keepMenuEnabled;
    };

    explicit CmdDlg(Frame frame = {});
    // Stops a run that is still busy first.
    ~CmdDlg() override;

    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static CmdDlg* Current();
    // The command ids of the window's menu (passed on by the main window).
    static const std::vector<int>& MenuCommands();

    LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
    // Never while a run is busy.
    bool CanClose() override { return !_busy; }

    // Program end: a busy run stops at once (its child ended, no questions).
    void StopRun();
    bool IsBusy() const { return _busy; }

    // The window's operations.
    bool RefreshParts(int part);
    void BuildCommandLine();
    void RunCommand();
    bool Execute();
    void RunHistory(int mode);
    void MoveHistory(int direction);
    void ClearHistory();
    void SaveHistory();
    void LoadHistory();
    void SetIdle(bool idle);
    bool ConfirmCommand(int id);
    void ShowHelp();
    void Close();

    // For the tests and the help window.
    const CMD::CommandForm* Form() const { return _form.get(); }
    const PendingRun& Pending() const { return _pending; }
    int RunMode() const { return _mode; }
    HWND OutputHandle() const { return _output; }
    HWND HistoryHandle() const { return _history; }
    HWND ResultPage() const { return _pages[0]; }
    HWND HistoryPage() const { return _pages[1]; }
    HMENU MenuPopup() const { return _popup; }
    CmdHlpDlg& HelpWindow() { return _help; }

    // The run's thread has ended (posted by it).
    static constexpr UINT kRunDone = WM_APP + 60;
    // A call of the run's worker, made on the window's thread (lParam: the
    // function).
    static constexpr UINT kViewCall = WM_APP + 61;

private:
    class View;
    static INT_PTR CALLBACK _page_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR _on_init(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR _on_command(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR _on_notify(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR _on_close(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR _on_run_done(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR _on_view_call(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR _on_set_cursor(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void _bind_commands();
    void _show_parts(int from);
    void _show_page(int index);
    void _selection_changed(int part);
    bool _check_required();
    // The full command lines of the pending entries; false (told) when one
    // is too long.
    bool _prepare_lines();
    void _cancel();
    void _copy_output();
    void _clear_output();
    void _enable_help();
    void _update_menu_items();
    void _insert_menu();
    void _remove_menu();
    void _join_run();
    int _error(const std::wstring& text, UINT type = MB_ICONERROR);
    int _box(const std::wstring& text, UINT type);
    HWND _item(int id) const;
    std::wstring _history_text(int index) const;
    std::vector<std::wstring> _history_entries() const;

    Frame _frame;
    EventMap<int> _messages;
    std::map<int, std::function<void()>> _commands;
    std::unique_ptr<CMD::CommandForm> _form;
    PendingRun _pending;
    int _mode = 0;
    HWND _tab = nullptr;
    HWND _pages[2] = {nullptr, nullptr};
    HWND _output = nullptr;
    HWND _history = nullptr;
    HMENU _popup = nullptr;
    bool _busy = false;
    bool _updatingParts = false;
    bool _cancelling = false;
    // Calls of the run's worker being made on the window's thread now.
    int _viewCalls = 0;
    std::unique_ptr<View> _view;
    std::unique_ptr<WORKER::CommandWoker> _worker;
    std::thread _thread;
    CmdHlpDlg _help;
    std::unique_ptr<SYSTEM::OpenFileDlg> _chooser;
};
