#pragma once
// The log-mode window "ログモード起動時の設定": prepares unattended runs.
// It creates a task in the Task Scheduler folder "Corvale5" or rewrites the
// arguments of one found there, or makes a program shortcut with the same
// arguments (LogmodeSettings). The program's tasks are searched on a
// thread of the window's own when it opens and on "再取得"; the thread only
// finds their names and hands them to the window's thread, which lists them.

#include <windows.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/LogmodeSettings.h"
#include "app/TaskManager.h"
#include "foundation/UniqueHandle.h"
#include "foundation/window/BaseMdiChild.h"
#include "foundation/window/EventMap.h"
#include "foundation/window/Handover.h"
#include "foundation/window/Window.h"

namespace SYSTEM {
class OpenFileDlg;
}

class LogmodeDlg : public BaseMdiChild {
public:
    // The names a search found wait for the window's thread.
    static constexpr UINT kTasksFound = WM_APP + 1;

    LogmodeDlg();
    ~LogmodeDlg() override;

    // The dialog procedure of template 33000: the one window's handler map.
    static INT_PTR CALLBACK StaticDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static LogmodeDlg* Current();

    LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

    // A task name: not only blanks, none of \ / : * ? " < > |, at most 221
    // characters; an empty text gives `emptyResult`.
    static bool IsValidTaskName(const std::wstring& text, bool emptyResult);

    // The controls as a record, and a record shown in them.
    LogmodeSettings ReadControls() const;
    void ShowRecord(LogmodeSettings record);
    // Searches the program's tasks again (after the running search).
    void StartTaskSearch();
    // Waits for a running search, handling the window's messages meanwhile;
    // what it found is listed then. False when called from one of those
    // messages (a second close during the wait): the wait already running
    // goes on, and what its caller does follows it.
    bool WaitSearch();
    bool IsAdministrator() const { return _admin; }
    const std::wstring& TaskProgramFolder() const { return _taskProgramFolder; }
    const std::wstring& TaskSettingsFile() const { return _taskSettingsFile; }

private:
    INT_PTR OnInitDialog(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR OnCommand(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR OnClose(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    HWND _item(int id) const { return GetDlgItem(_hwnd, id); }
    bool _checked(int id) const;
    void _check(int id, bool on);
    std::wstring _text(int id) const;
    void _set_text(int id, const std::wstring& text);
    void _enable(int id, bool on);
    // An error box, then the edit's text selected and focused.
    void _refuse(const std::wstring& text, int editId);
    // Asks the control's question while Enter is down; true to go on.
    bool _confirm(int id);

    void _search_body();
    // The window's thread: the found names listed, the selected task loaded.
    void _show_found_tasks(const std::vector<std::wstring>& names);
    void _enabling_rule();
    void _name_zone_rule();
    void _mode_change();
    void _load_selected_task();
    bool _input_check();
    void _on_kill_focus(int editId, HWND to);
    void _set_task();
    void _create_shortcut();
    void _browse_folder();
    void _browse_settings();
    void _open_scheduler();
    void _close();
    void _add_to_task_list(const std::wstring& name);

    std::wstring _programFolder;
    std::wstring _taskProgramFolder;
    std::wstring _taskSettingsFile;
    std::wstring _lastFolder;
    TaskManager _taskManager;
    std::atomic<bool> _suppress{true};
    bool _admin = false;
    std::unique_ptr<std::thread> _searchThread;
    SYSTEM::UniqueHandle _searchDone;
    WINDOW::CallHandover _found{kTasksFound};
    bool _waiting = false;    // WaitSearch is running
    bool _searching = false;  // the found names are not listed yet
    // Tasks created while a search runs: listed again with what it found.
    std::vector<std::wstring> _createdDuringSearch;
    WPARAM _lastCommand = 0;
    EventMap<int> _events;
    std::map<int, std::unique_ptr<WINDOW::WindowSubclass>> _subclasses;
    std::map<WORD, std::function<void(WORD, LPARAM)>> _commands;
    std::unique_ptr<SYSTEM::OpenFileDlg> _shortcutChooser;
    std::unique_ptr<SYSTEM::OpenFileDlg> _settingsChooser;
};
