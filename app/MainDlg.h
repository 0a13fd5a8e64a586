#pragma once
// The main window: the MDI frame with menu 2100, the main toolbar, the
// result windows and the tool windows, its command table and message loop.

#include <windows.h>

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/ServiceSlot.h"
#include "app/ResultWindows.h"
#include "foundation/window/BaseMdiChild.h"
#include "foundation/window/EventMap.h"
#include "foundation/window/Toolbar.h"
#include "foundation/window/WindowBase.h"

// {submenu index, item id} pairs; a pair with index -1 ends a table.
struct MenuItemRef {
    int submenu;
    int id;
};

// One tool window the main window opens from its menu and toolbar. The
// tool's own issue sets `window` and `dialogProc`; until then its menu item
// and button stay grey.
struct ToolWindowEntry {
    BaseMdiChild* window = nullptr;
    int focusControl = 0;
    std::wstring className;
    std::wstring title;
    int iconId = 0;
    bool place = false;
    DLGPROC dialogProc = nullptr;
};

namespace APP {
class SettingsWindows;
}

class CalcDlg;
class SearchResultDlg;
class SelConf;
class CmdDlg;
class LogmodeDlg;
class BulkConvDlg;
class PortscanConfDlg;
class SendMsgDlg;
class PacketDlg;

class MainDlg : public WindowBase, public MdiOwner {
public:
    using MessageHandler = EventMap<long>::Handler;
    using CommandHandler = std::function<void(WORD, LPARAM)>;
    using NotifyHandler = std::function<void(NMHDR*)>;

    // Private messages of the frame.
    static constexpr UINT kPlacementCheck = WM_APP + 1;
    static constexpr UINT kPlacement = WM_APP + 2;
    static constexpr UINT kWindowMenuRefresh = WM_APP + 3;
    // A list file save or load has ended (lParam: its outcome, owned).
    static constexpr UINT kListFileDone = WM_APP + 5;

    explicit MainDlg(HINSTANCE instance);
    ~MainDlg() override;

    // Registers the class, creates the frame and runs the message loop.
    // Returns the quit message's code, or EXIT_WINDOW_FAILED.
    int Create();

    // The frame's handle (null before creation).
    HWND Frame() const { return _hwnd; }
    static MainDlg* Instance();

    // MdiOwner.
    void UpdateWindowMenu(UINT message) override;
    void EnableMenuBar(bool enable) override;
    void SetCascaded(bool cascaded) override;
    bool IsArranging() const override;
    HFONT GetDialogFont() const override;

    // Menu and toolbar state.
    void EnableMenuItems(bool enable, const MenuItemRef* table);
    void EnableAll(bool enable);
    void UpdateResultMenus(bool lookAtActive);
    void UpdateToolbar(bool enable) override;
    void ResizeToolbar();
    static int WindowMenuPosition(HWND child);
    // The active MDI child when it is a result window (its title copied
    // out), else null.
    HWND GetActiveResultTitle(std::wstring& title) const;

    // Result windows.
    APP::ResultWindowList& Results() { return _results; }
    void RemoveResultWindow(const std::wstring& title);
    // A new, empty result window; null when its MDI child cannot be made.
    SearchResultDlg* NewResultWindow(int rowsPerPage);
    // The active result window, or null.
    SearchResultDlg* ActiveResultWindow() const;

    APP::SettingsWindows* SettingsWindows() const { return _settingsWindows.get(); }

    // The search command: with "__NEEDS_SEARCH" false it stores the display
    // settings only; otherwise it prepares a result window, runs the search
    // of the configured mode into it and, outside an unattended run, stores
    // the settings used. Returns when the search has ended: false when no
    // search could run (or it was cancelled) or when some of its results
    // could not be stored (shown once), true otherwise, also when the user
    // declined a question.
    bool FindNet(SelConf& conf);
    // Whether the network can be reached (replaceable for tests; an empty
    // function restores the system's answer).
    // The check of the network before a search: the system's unless a test
    // put another in.
    struct NetworkCheckSeam;
    using NetworkCheckSlot = SYSTEM::Slot<SYSTEM::HookSeam<NetworkCheckSeam, bool()>>;
    static bool IsNetworkReachable();

    // Tool windows, by tool key (the dialog template id).
    void SetToolWindow(int key, const ToolWindowEntry& entry);
    void OpenToolWindow(int command);
    // Command id -> tool key.
    static const std::map<int, int>& ToolCommandTable();

    // Whether a command (menu item or toolbar button) has a handler; the
    // others stay grey.
    bool HasCommand(int id) const;
    // Binds command ids (menu items and the buttons that mirror them) to a
    // handler, for the windows that bring their commands along; the menu
    // items are enabled. A handler reports a failure by throwing its text
    // (std::wstring or const wchar_t*), which is shown with the error icon.
    void BindCommand(std::initializer_list<int> ids, CommandHandler handler);
    // Passes WM_COMMAND of these ids on, unchanged, to the dialog that
    // `target` names at the time (a tool window's own menu).
    void ForwardCommands(std::initializer_list<int> ids, std::function<HWND()> target);
    // A tool window's own popup of the menu bar that stays usable while the
    // window is busy and the rest of the bar is grey (null: none).
    void KeepMenuEnabled(HMENU popup) override { _keptMenu = popup; }
    // Adds a close callback, run in order at WM_DESTROY.
    void AddCloseCallback(std::function<void()> callback) { _closeCallbacks.push_back(std::move(callback)); }

    // The main thread's WH_CALLWNDPROC hook: a click in a dialog hosted by
    // an MDI child activates the child; a command from a control of such a
    // child reaches the hosted dialog.
    static LRESULT CALLBACK CallWndProcHook(int code, WPARAM wParam, LPARAM lParam);
    // True when the class name is exactly "#32770".
    static bool IsDialogClass(const std::wstring& className);

    // Arranges the children after a cascade.
    void FitCascadedChildren();
    void SaveWindowPosition();

    // The window property set once the frame is shown and placed.
    static const wchar_t* ReadyProperty() { return L"Corvale5.Ready"; }

    // The window menu's text, by which it is found.
    static const wchar_t* WindowMenuText() { return L"ウィンドウ(&W)"; }

private:
    // Creation and handler tables.
    LRESULT _on_create_binding(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void _init_handlers();
    void _bind(std::initializer_list<int> ids, CommandHandler handler);
    LRESULT OnCreate(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnDestroy(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT _on_close(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT _on_size(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT _on_dpi_changed(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT _on_command(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT _on_notify(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT _on_mdi_menu(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT _on_show_window(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT _on_placement_check(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT _on_placement(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT _on_window_menu_refresh(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void _check_settings_file(std::vector<std::wstring>& messages, UINT& icon);
    // The unattended run: settings, previous log, search, log file. Returns
    // the exit code.
    int _run_unattended();
    // The result window a search goes into (reused or new), or null.
    SearchResultDlg* _search_window(const SelConf& conf);
    // Applies the pending writes of the window's list; when some failed since
    // the last time, says so in one box (a trace line in an unattended run).
    // False then.
    bool _settle_list_writes(SearchResultDlg* window);
    void _grey_unavailable_items(HMENU menu);
    void _create_mdi_client();
    void _create_list_font();
    HMENU _window_menu(int* position = nullptr) const;
    bool _is_admin() const;
    void _result_states(bool lookAtActive, bool& items, bool& selection, bool& mac) const;
    void _enable_item(int submenu, int id, bool enable);

    // Commands.
    void _cmd_system_file(WORD id, LPARAM lParam);
    void _cmd_lmhosts(WORD id, LPARAM lParam);
    void _cmd_services_console(WORD id, LPARAM lParam);
    void _cmd_command_prompt(WORD id, LPARAM lParam);
    void _cmd_about(WORD id, LPARAM lParam);
    void _cmd_exit(WORD id, LPARAM lParam);
    void _cmd_cascade(WORD id, LPARAM lParam);
    void _cmd_window(WORD id, LPARAM lParam);
    void _cmd_close_child(WORD id, LPARAM lParam);
    void _cmd_close_all(WORD id, LPARAM lParam);
    void _cmd_save_list(WORD id, LPARAM lParam);
    void _cmd_load_list(WORD id, LPARAM lParam);
    void _cmd_address_form(WORD id, LPARAM lParam);
    void _cmd_mac_reacquire(WORD id, LPARAM lParam);
    void _cmd_compare(WORD id, LPARAM lParam);
    // The active result list as a page in the browser, and on the clipboard
    // (the list, or hosts lines).
    void _cmd_browser(WORD id, LPARAM lParam);
    void _cmd_clip(WORD id, LPARAM lParam);
    LRESULT _on_list_file_done(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void _start_list_file_work(SearchResultDlg* window);

    EventMap<long> _creation;
    EventMap<long> _messages;
    std::map<UINT, NotifyHandler> _notifications;
    std::map<WORD, CommandHandler> _commands;
    HINSTANCE _instance;
    HMENU _menu = nullptr;
    HICON _icon = nullptr;
    std::unique_ptr<WINDOW::Toolbar> _toolbar;
    APP::ResultWindowList _results;
    std::map<int, ToolWindowEntry> _tools;
    // The search settings and program settings windows.
    std::unique_ptr<APP::SettingsWindows> _settingsWindows;
    std::list<std::function<void()>> _closeCallbacks;
    std::unique_ptr<CmdDlg> _cmdDlg;
    std::unique_ptr<PortscanConfDlg> _portscan;
    std::unique_ptr<SendMsgDlg> _sendMsg;
    std::unique_ptr<PacketDlg> _packet;
    HMENU _keptMenu = nullptr;
    HHOOK _hook = nullptr;
    HFONT _listFont = nullptr;
    bool _menuBarDisabled = false;
    bool _cascaded = false;
    bool _arranging = false;
    bool _admin = false;
    bool _placed = false;
    // The start-up check found invalid settings, or ended the program.
    bool _settingsInvalid = false;
    bool _quitPosted = false;
    // The tool windows, each made once with the frame object.
    std::unique_ptr<CalcDlg> _calc;
    std::unique_ptr<LogmodeDlg> _logmode;
    std::unique_ptr<BulkConvDlg> _bulkConv;
};
