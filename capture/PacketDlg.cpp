#include "capture/PacketDlg.h"

#include <commctrl.h>

#include <clocale>

#include "capture/PacketConfDlg.h"
#include "capture/PacketDataView.h"
#include "capture/PacketListFile.h"
#include "capture/PacketListView.h"
#include "capture/PacketToolbar.h"
#include "foundation/Clipboard.h"
#include "foundation/StringUtil.h"
#include "foundation/Trace.h"
#include "foundation/window/EnterKey.h"
#include "foundation/window/ResourceMenu.h"
#include "resources/capture_ids.h"
#include "resources/resource_ids.h"
#include "settings/CheckIniFile.h"
#include "settings/IniFile.h"

namespace {

PacketDlg* g_capture = nullptr;

constexpr wchar_t kNoRows[] = L"一覧にデータが存在しません。";
constexpr wchar_t kCloseQuestion[] = L"パケットキャプチャを終了します。\nよろしいですか？";
constexpr wchar_t kStartQuestion[] = L"キャプチャを開始します。\nよろしいですか？";
constexpr wchar_t kStopQuestion[] = L"キャプチャをを停止します。\nよろしいですか？";
constexpr int kMinWidth = 885;
constexpr int kMinHeight = 500;
// The controls that follow the window's size, in this order.
constexpr int kLayoutIds[] = {IDC_PCP_LIST, IDC_PCP_LIST_GROUP, IDC_PCP_DETAIL_GROUP, IDC_PCP_DATA,
                              IDC_PCP_CLOSE, IDC_PCP_BINARY_LABEL, IDC_PCP_ASCII_LABEL};
// The "アスキー" label's shift in 16-bytes-per-line mode.
constexpr int kAsciiLabelShift = 335;

const std::vector<int>& MenuItems() {
    static const std::vector<int> items = {IDM_PCP_LOAD,   IDM_PCP_SAVE,  -2, IDM_PCP_START, IDM_PCP_STOP, -2,
                                           IDM_PCP_SETTINGS, -2,          IDM_PCP_BINARY, IDM_PCP_ASCII, -2,
                                           IDM_PCP_CLIP,   IDM_PCP_CLEAR, -1};
    return items;
}

void EnableItem(HMENU menu, int id, bool enable) {
    if (menu) EnableMenuItem(menu, static_cast<UINT>(id), MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED));
}

void CheckItem(HMENU menu, int id, bool check) {
    if (menu) CheckMenuItem(menu, static_cast<UINT>(id), MF_BYCOMMAND | (check ? MF_CHECKED : MF_UNCHECKED));
}

}  // namespace

PacketDlg* PacketDlg::Current() { return g_capture; }

PacketDlg::PacketDlg() : BaseMdiChild(true) {
    g_capture = this;
    _messages.SetHandler(WM_INITDIALOG, &PacketDlg::_on_init_dialog, this);
}

PacketDlg::~PacketDlg() {
    // The capture thread reaches this object until it has ended.
    _manager.Stop();
    if (_hwnd && IsWindow(_hwnd)) _drop_posted_records();
    if (g_capture == this) g_capture = nullptr;
}

INT_PTR CALLBACK PacketDlg::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    PacketDlg* self = g_capture;
    if (!self) return FALSE;
    if (message == WM_INITDIALOG) {
        // Only the dialog this object asked for.
        if (reinterpret_cast<PacketDlg*>(lParam) != self) return FALSE;
        self->_hwnd = hwnd;
    }
    if (self->_hwnd != hwnd) return FALSE;
    return self->_messages.Invoke(hwnd, message, wParam, lParam);
}

// ---- initialisation -------------------------------------------------------------

INT_PTR PacketDlg::_on_init_dialog(HWND hwnd, UINT, WPARAM, LPARAM) {
    _messages.Set(WM_CLOSE, [this](HWND, UINT, WPARAM, LPARAM) -> INT_PTR {
        StopCapture();
        return TRUE;
    });
    _messages.Set(WM_DESTROY, [this](HWND, UINT, WPARAM, LPARAM) -> INT_PTR {
        StopAndJoin();
        _drop_posted_records();
        if (_socketStarted) WSACleanup();
        _socketStarted = false;
        return FALSE;
    });
    _messages.SetHandler(WM_NOTIFY, &PacketDlg::_on_notify, this);
    _messages.SetHandler(WM_COMMAND, &PacketDlg::_on_command, this);
    _messages.Set(WM_SIZE, [this](HWND, UINT, WPARAM, LPARAM) -> INT_PTR {
        Layout();
        return FALSE;
    });
    _messages.SetHandler(CAPTURE::PacketCaptureMessage::Ended, &PacketDlg::_on_capture_ended, this);
    _messages.SetHandler(CAPTURE::PacketCaptureMessage::Record, &PacketDlg::_on_packet_record, this);
    _messages.SetHandler(kShowBox, &PacketDlg::_on_show_box, this);
    _bind_commands();

    _notifications[static_cast<UINT>(TTN_GETDISPINFOW)] = [this](WPARAM, LPARAM lParam) -> INT_PTR {
        auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
        _tooltip = _toolbar && _toolbar->toolbar ? _toolbar->Bar().GetButtonText(static_cast<int>(info->hdr.idFrom))
                                                 : std::wstring();
        info->lpszText = _tooltip.data();
        return 0;
    };
    _notifications[static_cast<UINT>(TBN_DROPDOWN)] = [this](WPARAM, LPARAM lParam) -> INT_PTR {
        if (_toolbar && _toolbar->toolbar)
            _toolbar->Bar().ShowDropDown(reinterpret_cast<const NMTOOLBARW*>(lParam), _hwnd);
        return TBDDRET_DEFAULT;
    };

    _init_controls(hwnd);
    SendMessageW(hwnd, DM_SETDEFID, IDC_PCP_TOGGLE, 0);
    _firstFocusId = IDC_PCP_TOGGLE;
    return TRUE;
}

INT_PTR PacketDlg::_init_controls(HWND hwnd) {
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&icc);
    _file.reset();
    _list = std::make_unique<PacketListView>(hwnd, this);
    _view = std::make_unique<PacketDataView>(hwnd, this);
    _file = std::make_unique<PacketListFile>(GetParent(hwnd), _list.get(), std::wstring(), _view.get());
    LoadSettings();

    for (size_t i = 0; i < _layout.size(); ++i) {
        ControlLayout& entry = _layout[i];
        entry.id = kLayoutIds[i];
        entry.window = GetDlgItem(hwnd, entry.id);
        RECT rc{};
        GetWindowRect(entry.window, &rc);
        MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&rc), 2);
        entry.x = rc.left;
        entry.y = rc.top;
        entry.width = rc.right - rc.left;
        entry.height = rc.bottom - rc.top;
    }
    // The window rectangle the controls were laid out for: the dialog in the
    // child's frame (the size the child is given once the dialog is made).
    if (HWND child = GetParent(hwnd)) {
        RECT window{}, client{}, dialog{};
        GetWindowRect(child, &window);
        GetClientRect(child, &client);
        GetWindowRect(hwnd, &dialog);
        _defaultSize.cx = (dialog.right - dialog.left) + (window.right - window.left) - client.right;
        _defaultSize.cy = (dialog.bottom - dialog.top) + (window.bottom - window.top) - client.bottom;
    }

    WSADATA data{};
    _socketStarted = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    if (!_socketStarted) {
        MessageBox(L"ソケットの初期化に失敗しました。", kCaption, MB_ICONERROR);
        EndDialog(hwnd, 0);
    }

    _toolbar = std::make_shared<PacketToolbar>(hwnd);
    _toolbar->SetIconSize(_iconSize);
    SetCaptureState(_popup, hwnd, false);
    _toolbar->SelectNic(_config.settings.nicName);
    _refresh_list_states();
    return 0;
}

void PacketDlg::LoadSettings() {
    // The decoders' and the file's texts follow the Japanese C run-time locale.
    std::setlocale(LC_ALL, "japanese");
    _config.LoadSettings();
    _iconSize = _config.iconSize;
}

bool PacketDlg::SaveNic() {
    IniFile ini;
    std::wstring message;
    const bool checked = SYSTEM::CheckIniFile(ini, message);
    if (!checked) MessageBox(L"設定の保存に失敗しました。\n" + message, nullptr, MB_ICONERROR);
    ini.section = L"Packet";
    ini.WriteString(L"Mon_NIC", _toolbar ? _toolbar->NicText() : std::wstring());
    if (checked && !message.empty()) MessageBox(message, nullptr, MB_ICONINFORMATION);
    return true;
}

// ---- commands -----------------------------------------------------------------------

void PacketDlg::_bind(std::initializer_list<int> ids, CommandHandler handler) {
    for (int id : ids) _commands[id] = handler;
}

void PacketDlg::_bind_commands() {
    // Handlers that raise a text have it shown here.
    auto guarded = [this](std::function<void()> work) {
        return [this, work](int, LPARAM) {
            try {
                work();
            } catch (const std::wstring& text) {
                _error(text);
            } catch (const wchar_t* text) {
                _error(text ? text : L"");
            }
        };
    };
    _bind({IDM_PCP_SAVE, IDT_PCP_SAVE}, guarded([this] {
              if (!_list || _list->RowCount() == 0) throw std::wstring(kNoRows);
              _file->Save();
          }));
    _bind({IDM_PCP_LOAD, IDT_PCP_LOAD}, [this](int, LPARAM) {
        _file->Load();
        _refresh_list_states();
    });
    _bind({IDM_PCP_START, IDT_PCP_START}, [this](int, LPARAM) { _start(); });
    _bind({IDM_PCP_STOP, IDT_PCP_STOP}, guarded([this] { StopCapture(); }));
    _bind({IDC_PCP_TOGGLE}, [this](int, LPARAM) { _toggle(); });
    _bind({IDM_PCP_SETTINGS, IDT_PCP_SETTINGS}, [this](int, LPARAM) { _open_settings(); });
    _bind({IDM_PCP_BINARY, IDT_PCP_BINARY, IDM_PCP_ASCII, IDT_PCP_ASCII},
          [this](int id, LPARAM) { SetDumpMode(id); });
    _bind({IDM_PCP_COPY_ROW}, guarded([this] { CopySelectedRow(_list ? _list->SelectedRow() : -1); }));
    _bind({IDM_PCP_CLIP, IDT_PCP_CLIP}, guarded([this] { CopyList(); }));
    _bind({IDM_PCP_CLEAR, IDT_PCP_CLEAR}, [this](int, LPARAM) { ClearList(); });
    _bind({IDM_PCP_32BYTE, IDT_PCP_32BYTE, IDM_PCP_16BYTE, IDT_PCP_16BYTE},
          [this](int id, LPARAM) { SetByteWidth(id); });
    _bind({IDCANCEL, IDC_PCP_CLOSE}, [this](int, LPARAM) { Close(); });
}

INT_PTR PacketDlg::_on_command(HWND, UINT, WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    auto handler = _commands.find(id);
    if (handler == _commands.end()) return FALSE;
    if (SYSTEM::IsEnterKeyDown()) {
        const wchar_t* question = nullptr;
        if (id == IDCANCEL || id == IDC_PCP_CLOSE) question = kCloseQuestion;
        if (id == IDC_PCP_TOGGLE) question = _manager.IsRunning() ? kStopQuestion : kStartQuestion;
        if (question && MessageBox(question, kCaption, MB_YESNO | MB_ICONQUESTION) != IDYES) return TRUE;
    }
    handler->second(id, lParam);
    return TRUE;
}

INT_PTR PacketDlg::_on_notify(HWND hwnd, UINT, WPARAM wParam, LPARAM lParam) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (!header) return FALSE;
    auto handler = _notifications.find(header->code);
    if (handler != _notifications.end()) {
        const INT_PTR result = handler->second(wParam, lParam);
        SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, result);
        return TRUE;
    }
    if (header->idFrom == IDC_PCP_LIST && _list)
        SendMessageW(_list->Handle(), PacketListView::kListNotify, wParam, lParam);
    return FALSE;
}

void PacketDlg::_toggle() {
    if (_manager.IsRunning()) {
        try {
            StopCapture();
        } catch (const std::wstring& text) {
            _error(text);
        }
    } else {
        _start();
    }
}

void PacketDlg::_start() {
    if (_toolbar) {
        _toolbar->capturing = true;
        _toolbar->UpdateButtons();
    }
    try {
        StartCapture();
    } catch (const std::wstring& text) {
        // A refused start leaves the window as it was.
        if (!_manager.IsRunning()) SetCaptureState(_popup, _hwnd, false);
        _error(text);
    }
}

void PacketDlg::StartCapture() {
    _manager.StartCapture(
        _config, *this,
        [this] {
            _close_settings();
            SaveNic();
            std::setlocale(LC_ALL, "japanese");
        },
        [this] {
            _iconSize = _config.iconSize;
            SetCaptureState(_popup, _hwnd, true);
            EnableOtherWindows(false);
            if (_owner) _owner->UpdateToolbar(false);
        });
    if (HWND frame = _frame()) DrawMenuBar(frame);
}

void PacketDlg::StopCapture() {
    HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    EnableItem(_popup, IDM_PCP_START, false);
    EnableItem(_popup, IDM_PCP_STOP, true);
    EnableItem(_popup, IDM_PCP_SETTINGS, false);
    EnableItem(_popup, IDM_PCP_LOAD, false);
    if (_toolbar) {
        _toolbar->idle = false;
        _toolbar->UpdateButtons();
    }
    EnableWindow(GetDlgItem(_hwnd, IDC_PCP_CLOSE), FALSE);
    // Ends the loop and waits for the capture thread; its end message
    // brings the window back to idle.
    _manager.Stop();
    SetCursor(previous);
}

void PacketDlg::StopAndJoin() {
    const bool wasRunning = _manager.IsRunning();
    _manager.Stop();
    if (wasRunning && _hwnd && IsWindow(_hwnd)) {
        SetCaptureState(_popup, _hwnd, false);
        EnableOtherWindows(true);
        if (_owner) _owner->UpdateToolbar(true);
    }
}

INT_PTR PacketDlg::_on_capture_ended(HWND, UINT, WPARAM, LPARAM) {
    _manager.Stop();
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    SetCaptureState(_popup, _hwnd, false);
    EnableOtherWindows(true);
    if (_owner) _owner->UpdateToolbar(true);
    return TRUE;
}

INT_PTR PacketDlg::_on_packet_record(HWND, UINT, WPARAM wParam, LPARAM) {
    std::unique_ptr<PacketRecord> record(reinterpret_cast<PacketRecord*>(wParam));
    if (!record || !_list) return TRUE;
    record->number = _list->NextNumber();
    _list->InsertRow(std::min(_list->RowCount(), PacketListView::kMaxRows), *record);
    SendMessageW(_list->Handle(), LVM_ENSUREVISIBLE, static_cast<WPARAM>(_list->RowCount() - 1), FALSE);
    if (_list->RowCount() == 1 && _toolbar) {
        _toolbar->hasRows = true;
        _toolbar->UpdateButtons();
    }
    return TRUE;
}

INT_PTR PacketDlg::_on_show_box(HWND, UINT, WPARAM, LPARAM lParam) {
    std::unique_ptr<std::shared_ptr<CAPTURE::CaptureBox>> box(
        reinterpret_cast<std::shared_ptr<CAPTURE::CaptureBox>*>(lParam));
    if (!box || !*box) return TRUE;
    // The asker waits only while the capture runs.
    if (!_manager.IsRunning()) return TRUE;
    const int answer = MessageBox((*box)->text, (*box)->caption.c_str(), (*box)->type);
    (*box)->answer.Set(answer);
    return TRUE;
}

// ---- the capture thread's side ------------------------------------------------------------

bool PacketDlg::PostRecord(std::unique_ptr<PacketRecord>& record) {
    if (!_hwnd || !record) return false;
    if (!PostMessageW(_hwnd, CAPTURE::PacketCaptureMessage::Record, reinterpret_cast<WPARAM>(record.get()), 0))
        return false;
    record.release();
    return true;
}

void PacketDlg::PostEnded() {
    if (_hwnd) PostMessageW(_hwnd, CAPTURE::PacketCaptureMessage::Ended, 0, 0);
}

void PacketDlg::PostStopRequest() {
    if (_hwnd) PostMessageW(_hwnd, WM_COMMAND, MAKEWPARAM(CAPTURE::kStopCommand, 0), 0);
}

bool PacketDlg::PostBox(const std::shared_ptr<CAPTURE::CaptureBox>& box) {
    if (!_hwnd) return false;
    auto held = std::make_unique<std::shared_ptr<CAPTURE::CaptureBox>>(box);
    if (!PostMessageW(_hwnd, kShowBox, 0, reinterpret_cast<LPARAM>(held.get()))) return false;
    held.release();
    return true;
}

void PacketDlg::_drop_posted_records() {
    // PeekMessage hands out a waiting WM_QUIT whatever the filter: it is
    // posted again for the message loop.
    auto take = [this](UINT message, MSG& msg) {
        if (!PeekMessageW(&msg, _hwnd, message, message, PM_REMOVE)) return false;
        if (msg.message != WM_QUIT) return true;
        PostQuitMessage(static_cast<int>(msg.wParam));
        return false;
    };
    MSG msg{};
    while (take(CAPTURE::PacketCaptureMessage::Record, msg)) delete reinterpret_cast<PacketRecord*>(msg.wParam);
    while (take(kShowBox, msg)) delete reinterpret_cast<std::shared_ptr<CAPTURE::CaptureBox>*>(msg.lParam);
}

// ---- states ---------------------------------------------------------------------------------------

void PacketDlg::SetCaptureState(HMENU menu, HWND dialog, bool running) {
    EnableItem(menu, IDM_PCP_START, !running);
    EnableItem(menu, IDM_PCP_STOP, running);
    EnableItem(menu, IDM_PCP_SETTINGS, !running);
    EnableItem(menu, IDM_PCP_LOAD, !running);
    if (_toolbar) {
        _toolbar->capturing = running;
        _toolbar->idle = !running;
        _toolbar->UpdateButtons();
    }
    if (dialog) EnableWindow(GetDlgItem(dialog, IDC_PCP_CLOSE), running ? FALSE : TRUE);
}

void PacketDlg::_refresh_list_states() {
    if (!_toolbar) return;
    _toolbar->hasRows = _list && _list->RowCount() > 0;
    _toolbar->hasData = _view && _view->HasText();
    _toolbar->UpdateButtons();
}

void PacketDlg::ChangeIconSize(int size) {
    _iconSize = size;
    if (!_toolbar || !_hwnd || !IsWindow(_hwnd)) return;
    _toolbar->SetIconSize(size);
    const bool running = _manager.IsRunning();
    SetCaptureState(_popup, _hwnd, running);
    _toolbar->SelectNic(_config.settings.nicName);
    _refresh_list_states();
    if (_list && _list->RowCount() > 0) _toolbar->SetViewMode(_list->DumpColumn() == 0 ? IDT_PCP_BINARY : IDT_PCP_ASCII);
    if (_view && _view->HasText())
        _toolbar->SetViewMode(_view->BytesPerLineMode() == 0 ? IDT_PCP_32BYTE : IDT_PCP_16BYTE);
    Layout();
}

void PacketDlg::ShowRecord(int row, bool reload) {
    if (!_list || !_view || !_toolbar) return;
    const int mode = static_cast<int>(_toolbar->byteWidthMode);
    if (_view->BytesPerLineMode() != mode) {
        _view->SetBytesPerLineMode(mode);
        _view->Render();
    }
    if (row >= 0 && row < _list->RowCount() && reload) _view->Render(&_list->Row(row));
    _toolbar->hasData = _view->HasText();
    _toolbar->UpdateButtons();
}

void PacketDlg::SetDumpMode(int id) {
    const bool ascii = id == IDM_PCP_ASCII || id == IDT_PCP_ASCII;
    if (_toolbar) _toolbar->SetViewMode(ascii ? IDT_PCP_ASCII : IDT_PCP_BINARY);
    if (_list) _list->SetDumpColumn(ascii ? 1 : 0);
    _check_dump_items();
}

void PacketDlg::_check_dump_items() {
    const bool ascii = _list && _list->DumpColumn() == 1;
    CheckItem(_popup, IDM_PCP_BINARY, !ascii);
    CheckItem(_popup, IDM_PCP_ASCII, ascii);
}

void PacketDlg::SetByteWidth(int id) {
    const bool sixteen = id == IDM_PCP_16BYTE || id == IDT_PCP_16BYTE;
    if (_toolbar) _toolbar->SetViewMode(sixteen ? IDT_PCP_16BYTE : IDT_PCP_32BYTE);
    ShowRecord(0, false);
    Layout();
}

void PacketDlg::ClearList() {
    if (MessageBox(L"一覧をクリアしますか？", nullptr, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    if (_list) _list->ClearRows();
    if (_view) _view->Clear();
    _refresh_list_states();
}

// ---- clipboard ----------------------------------------------------------------------------------

std::wstring PacketDlg::FormatRecordLine(int row) const {
    const PacketRecord& r = _list->Row(row);
    std::wstring line;
    line.reserve(r.hexDump.size() + 128);
    line += std::to_wstring(r.number);
    for (const std::wstring* field : {&r.time, &r.source, &r.sourcePort, &r.destination, &r.destinationPort,
                                      &r.protocolName}) {
        line += L'\t';
        line += *field;
    }
    line += L'\t';
    line += std::to_wstring(r.length);
    line += L'\t';
    line += _list->DumpColumn() == 0 ? r.hexDump : r.textDump;
    return line;
}

void PacketDlg::_copy(const std::wstring& text, const wchar_t* done) {
    HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    std::wstring error;
    // The block is sized from the converted text: long rows go whole.
    const int code = SYSTEM::CopyTextToClipboard(_hwnd, text, error);
    SetCursor(previous ? previous : LoadCursorW(nullptr, IDC_ARROW));
    if (code != SYSTEM::CLIPBOARD_OK) throw error;
    MessageBox(done, kCaption, MB_OK);
}

void PacketDlg::CopyList() {
    if (!_list || _list->RowCount() == 0) throw std::wstring(kNoRows);
    const wchar_t* const* titles = PacketListView::ColumnTitles();
    std::wstring text;
    for (int i = 0; i < 8; ++i) {
        text += titles[i];
        text += L'\t';
    }
    text += titles[_list->DumpColumn() == 0 ? 8 : 9];
    text += L'\n';
    for (int row = 0; row < _list->RowCount(); ++row) {
        text += FormatRecordLine(row);
        text += L'\n';
    }
    _copy(text, L"一覧をクリップしました。");
}

void PacketDlg::CopySelectedRow(int row) {
    if (!_list || row < 0 || row >= _list->RowCount()) throw std::wstring(kNoRows);
    _copy(FormatRecordLine(row), L"選択行をクリップしました。");
}

// ---- context menus -------------------------------------------------------------------------------

HMENU PacketDlg::BuildListMenu(bool onRow) const {
    HMENU menu = CreatePopupMenu();
    const bool rows = _list && _list->RowCount() > 0;
    const bool ascii = _list && _list->DumpColumn() == 1;
    auto add = [menu](int id, const wchar_t* text, bool enable, bool check = false) {
        AppendMenuW(menu, MF_STRING | (enable ? MF_ENABLED : MF_GRAYED) | (check ? MF_CHECKED : MF_UNCHECKED),
                    static_cast<UINT_PTR>(id), text);
    };
    add(IDM_PCP_BINARY, L"バイナリ", rows, !ascii);
    add(IDM_PCP_ASCII, L"アスキー", rows, ascii);
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    add(IDM_PCP_SAVE, L"保存", rows);
    add(IDM_PCP_LOAD, L"読込", true);
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    add(IDM_PCP_COPY_ROW, L"選択行をクリップ", onRow);
    add(IDM_PCP_CLIP, L"一覧をクリップ", rows);
    add(IDM_PCP_CLEAR, L"一覧をクリア", rows);
    return menu;
}

HMENU PacketDlg::BuildByteMenu() const {
    HMENU menu = CreatePopupMenu();
    const bool data = _view && _view->HasText();
    const bool sixteen = _toolbar && _toolbar->byteWidthMode == 1;
    const UINT state = data ? MF_ENABLED : MF_GRAYED;
    AppendMenuW(menu, MF_STRING | state | (sixteen ? MF_UNCHECKED : MF_CHECKED), IDM_PCP_32BYTE, L"32byte");
    AppendMenuW(menu, MF_STRING | state | (sixteen ? MF_CHECKED : MF_UNCHECKED), IDM_PCP_16BYTE, L"16byte");
    return menu;
}

void PacketDlg::ShowListMenu(POINT screen, bool onRow) {
    HMENU menu = BuildListMenu(onRow);
    TrackPopupMenuEx(menu, TPM_LEFTALIGN | TPM_TOPALIGN, screen.x, screen.y, _hwnd, nullptr);
    DestroyMenu(menu);
}

void PacketDlg::ShowByteMenu(HWND from, POINT client) {
    ClientToScreen(from, &client);
    HMENU menu = BuildByteMenu();
    TrackPopupMenuEx(menu, TPM_LEFTALIGN | TPM_TOPALIGN, client.x, client.y, _hwnd, nullptr);
    DestroyMenu(menu);
}

// ---- layout ----------------------------------------------------------------------------------------

void PacketDlg::Layout() {
    if (!_hwnd || !_toolbar || !_child) return;
    _toolbar->Resize();
    int key = _toolbar->toolbar ? _toolbar->Bar().GetIconSizeKey() : 1;
    const auto& sizes = WINDOW::Toolbar::IconSizeTable();
    const int shift = (sizes.count(key) ? sizes.at(key) : 32) - 32;
    RECT window{};
    GetWindowRect(_child, &window);
    const int dx = (window.right - window.left) - _defaultSize.cx;
    const int dy = (window.bottom - window.top) - _defaultSize.cy;
    const bool sixteen = _view && _view->BytesPerLineMode() == 1;
    for (const ControlLayout& c : _layout) {
        if (!c.window) continue;
        int x = c.x, y = c.y, w = c.width, h = c.height;
        switch (c.id) {
        case IDC_PCP_LIST:
        case IDC_PCP_LIST_GROUP:
            y += shift;
            w += dx;
            h += dy - shift;
            break;
        case IDC_PCP_DATA:
        case IDC_PCP_DETAIL_GROUP:
            y += dy;
            w += dx;
            break;
        case IDC_PCP_CLOSE:
            x += dx;
            y += dy;
            break;
        case IDC_PCP_ASCII_LABEL:
            if (sixteen) x -= kAsciiLabelShift;
            y += dy;
            break;
        default:
            y += dy;
            break;
        }
        MoveWindow(c.window, x, y, w, h, TRUE);
    }
}

// ---- menu merging, closing --------------------------------------------------------------------------

HWND PacketDlg::_frame() const { return _mdiClient ? GetParent(_mdiClient) : nullptr; }

void PacketDlg::_insert_menu() {
    HWND frame = _frame();
    if (!frame) return;
    HMENU before = _popup;
    _popup = WINDOW::InsertFrameMenu(frame, _popup, IDS_CAPTURE_MENU, MenuItems());
    if (!_popup) return;
    _check_dump_items();
    SetCaptureState(_popup, _hwnd, _manager.IsRunning());
    if (_popup != before && _owner) _owner->KeepMenuEnabled(_popup);
    DrawMenuBar(frame);
}

void PacketDlg::_remove_menu() {
    if (!_popup) return;
    HWND frame = _frame();
    WINDOW::RemoveFrameMenu(frame, _popup);
    if (_owner) _owner->KeepMenuEnabled(nullptr);
    if (frame) DrawMenuBar(frame);
}

LRESULT PacketDlg::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        info->ptMinTrackSize.x = kMinWidth;
        info->ptMinTrackSize.y = kMinHeight;
        return 0;
    }
    case WM_SIZE: {
        if (_hwnd && IsWindow(_hwnd)) MoveWindow(_hwnd, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        if (_manager.IsRunning() && (wParam == SIZE_MAXIMIZED || wParam == SIZE_MINIMIZED || wParam == SIZE_RESTORED)) {
            EnableOtherWindows(false);
            if (wParam == SIZE_MINIMIZED)
                SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        }
        if (_toolbar && _toolbar->toolbar) {
            RECT rc{};
            GetWindowRect(_toolbar->Handle(), &rc);
            MoveWindow(_toolbar->Handle(), 0, 0, LOWORD(lParam), rc.bottom - rc.top, TRUE);
            _toolbar->Resize();
        }
        break;
    }
    case WM_CLOSE:
        Close();
        return 0;
    case WM_MDIACTIVATE:
        if (reinterpret_cast<HWND>(lParam) == hwnd)
            _insert_menu();
        else if (reinterpret_cast<HWND>(wParam) == hwnd)
            _remove_menu();
        break;
    case WM_DESTROY:
        StopAndJoin();
        _remove_menu();
        // However it goes (its own close, the main window's close command).
        _child = nullptr;
        break;
    default:
        break;
    }
    return BaseMdiChild::WindowProc(hwnd, message, wParam, lParam);
}

void PacketDlg::UnregistMdiChild() {
    StopAndJoin();
    if (_hwnd && IsWindow(_hwnd)) _drop_posted_records();
    _remove_menu();
}

void PacketDlg::Close() {
    _close_settings();
    UnregistMdiChild();
    CloseMdiChild();
}

int PacketDlg::_error(const std::wstring& text) { return MessageBox(text, kCaption, MB_ICONERROR); }

// ---- the capture settings window ----------------------------------------------------------------

void PacketDlg::_open_settings() {
    if (!_mdiClient) return;
    PacketConfDlg::GetInstance().Open(_mdiClient, _owner);
    if (_owner) _owner->UpdateWindowMenu(WM_MDIACTIVATE);
}

void PacketDlg::_close_settings() {
    PacketConfDlg& settings = PacketConfDlg::GetInstance();
    HWND child = settings.GetMdiChildHandle();
    // Its destruction writes section "Packet", which the start reads next.
    if (child && IsWindow(child)) settings.CloseMdiChild();
}
