#pragma once
// The packet capture window "パケットキャプチャ": an MDI child of the main
// window with its own toolbar (start/stop, the adapter, settings, list
// file, clipboard, views), the packet list and the data view of the
// selected packet. The capture runs on the capture manager's thread, which
// hands records and its end to the window as messages.
//
// One object lives as long as the main window; its dialog is made when the
// tool opens and goes when it closes (a capture is stopped and joined
// first).

#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "capture/CaptureSink.h"
#include "capture/PacketCaptureManager.h"
#include "capture/PacketCaptureSettings.h"
#include "foundation/window/BaseMdiChild.h"
#include "foundation/window/EventMap.h"

class PacketListView;
class PacketDataView;
class PacketListFile;
class PacketToolbar;

// A control's place and size when the dialog was made, in the dialog's
// client coordinates.
struct ControlLayout {
    HWND window = nullptr;
    int id = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

class PacketDlg : public BaseMdiChild, public CAPTURE::CaptureSink {
public:
    // A box the capture thread asked for (lParam: the box, owned).
    static constexpr UINT kShowBox = WM_APP + 70;
    // The window's caption and message box title.
    static constexpr const wchar_t* kCaption = L"パケットキャプチャ";

    PacketDlg();
    // Stops a capture first.
    ~PacketDlg() override;

    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static PacketDlg* Current();

    LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

    // CaptureSink: the capture thread's side.
    bool PostRecord(std::unique_ptr<PacketRecord>& record) override;
    void PostEnded() override;
    void PostStopRequest() override;
    bool PostBox(const std::shared_ptr<CAPTURE::CaptureBox>& box) override;

    // Loads section "Packet" and the icon size into the window.
    void LoadSettings();
    // The start command's work; a refused start is thrown as a wide text.
    void StartCapture();
    // The stop command: ends the capture and waits for its thread.
    void StopCapture();
    // Stops a running capture and waits for it, with no question: the
    // window or the program goes.
    void StopAndJoin();
    // Menu items, toolbar states and the close button for a running or a
    // stopped capture (menu: the window's popup, or null).
    void SetCaptureState(HMENU menu, HWND dialog, bool running);
    // The main window's toolbar icon size (0, 1, 2) applied here.
    void ChangeIconSize(int size);
    // The window goes: the capture stops, records still on their way are
    // dropped and the window's menu leaves the menu bar.
    void UnregistMdiChild();
    // The chosen adapter into [Packet] Mon_NIC.
    bool SaveNic();

    // The data view follows the toolbar's bytes per line and, with reload,
    // shows the row's record.
    void ShowRecord(int row, bool reload);
    void SetDumpMode(int id);
    void SetByteWidth(int id);
    void ClearList();
    // The list (titles and rows) and one row onto the clipboard; a failure
    // is thrown as a wide text.
    void CopyList();
    void CopySelectedRow(int row);
    // The row's fields joined by tabs, the dump of the column shown last.
    std::wstring FormatRecordLine(int row) const;
    // The context menus (the caller destroys them) and their display.
    HMENU BuildListMenu(bool onRow) const;
    HMENU BuildByteMenu() const;
    void ShowListMenu(POINT screen, bool onRow);
    void ShowByteMenu(HWND from, POINT client);
    // The layout of the controls for the window's current size.
    void Layout();
    void Close();

    // For the tests and the main window.
    PacketListView* List() const { return _list.get(); }
    PacketDataView* DataView() const { return _view.get(); }
    PacketToolbar* Toolbar() const { return _toolbar.get(); }
    PacketListFile* ListFile() const { return _file.get(); }
    PacketCaptureManager& Manager() { return _manager; }
    PacketCaptureConfig& Config() { return _config; }
    HMENU MenuPopup() const { return _popup; }
    const std::vector<ControlLayout>& Controls() const { return _layout; }
    int IconSize() const { return _iconSize; }

private:
    using CommandHandler = std::function<void(int id, LPARAM lParam)>;
    using NotifyHandler = std::function<INT_PTR(WPARAM wParam, LPARAM lParam)>;

    INT_PTR _on_init_dialog(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR _init_controls(HWND hwnd);
    INT_PTR _on_command(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR _on_notify(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR _on_capture_ended(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR _on_packet_record(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR _on_show_box(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void _bind(std::initializer_list<int> ids, CommandHandler handler);
    void _bind_commands();
    void _start();
    void _toggle();
    void _open_settings();
    // The settings window is closed (it saves) before a start.
    void _close_settings();
    void _insert_menu();
    void _remove_menu();
    void _check_dump_items();
    void _refresh_list_states();
    void _drop_posted_records();
    void _copy(const std::wstring& text, const wchar_t* done);
    int _error(const std::wstring& text);
    HWND _frame() const;

    EventMap<int> _messages;
    std::map<int, CommandHandler> _commands;
    std::map<UINT, NotifyHandler> _notifications;
    HMENU _popup = nullptr;
    std::unique_ptr<PacketListView> _list;
    std::unique_ptr<PacketDataView> _view;
    PacketCaptureManager _manager;
    std::unique_ptr<PacketListFile> _file;
    std::shared_ptr<PacketToolbar> _toolbar;
    SIZE _defaultSize{1078, 658};
    int _iconSize = 0;
    std::vector<ControlLayout> _layout = std::vector<ControlLayout>(7);
    PacketCaptureConfig _config;
    bool _socketStarted = false;
    std::wstring _tooltip;
};
