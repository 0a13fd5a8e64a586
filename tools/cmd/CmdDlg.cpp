#include "tools/cmd/CmdDlg.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>

#include "foundation/CommandRunner.h"
#include "foundation/ProgramState.h"
#include "foundation/ScopeExit.h"
#include "foundation/SqliteDb.h"
#include "foundation/Synchronization.h"
#include "foundation/Trace.h"
#include "foundation/window/EnterKey.h"
#include "foundation/window/ResourceMenu.h"
#include "foundation/window/WindowUtil.h"
#include "resources/command_ids.h"
#include "tools/cmd/CmdHistoryFile.h"
#include "tools/cmd/CmdTables.h"
#include "tools/cmd/CommandWoker.h"

namespace {

CmdDlg* g_cmd = nullptr;

constexpr int kMenuCaption = 12250;  // "コマンド実行(&E)"
constexpr int kIconId = 325;
constexpr DWORD kPathChars = 261;
constexpr const wchar_t* kWorkerCaption = L"コマンド実行";
constexpr const wchar_t* kPartsFailed = L"パラメータの設定に失敗しました。";
constexpr const wchar_t* kTooLong = L"コマンドラインが長すぎます(最大1023文字)。";
constexpr const wchar_t* kWhoisId = L"10";

// The two parameters' controls: edit box, list, label, omission mark.
struct ParamControls {
    int edit, list, label, optional;
};
const ParamControls kParams[2] = {{IDC_CMD_PARAM1, IDC_CMD_PARAM1_LIST, IDC_CMD_PARAM1_LABEL, IDC_CMD_PARAM1_OPTIONAL},
                                  {IDC_CMD_PARAM2, IDC_CMD_PARAM2_LIST, IDC_CMD_PARAM2_LABEL, IDC_CMD_PARAM2_OPTIONAL}};

// Controls of the dialog and of the history page that a run disables.
const int kBusyDialogControls[] = {IDC_CMD_COMMAND_LABEL, IDC_CMD_HELP,          IDC_CMD_COMMENT,
                                   IDC_CMD_ACTION_LABEL,  IDC_CMD_PARAM1_OPTIONAL, IDC_CMD_PARAM1_LABEL,
                                   IDC_CMD_PARAM2_OPTIONAL, IDC_CMD_PARAM2_LABEL, IDC_CMD_FREE_LABEL,
                                   IDC_CMD_LINE,          IDC_CMD_RUN,           IDC_CMD_CLOSE};
const int kBusyHistoryControls[] = {IDC_CMS_LIST, IDC_CMS_LOAD, IDC_CMS_SAVE,   IDC_CMS_RUN_ALL, IDC_CMS_UP,
                                    IDC_CMS_DOWN, IDC_CMS_DELETE, IDC_CMS_RUN, IDC_CMS_CLEAR};
// Menu items greyed while a run is busy.
const int kBusyMenuItems[] = {IDM_CMD_LOAD_HISTORY, IDM_CMD_SAVE_HISTORY, IDM_CMD_RUN, IDM_CMD_RUN_ALL_HISTORY,
                              IDM_CMD_RUN_HISTORY};
// Commands that stay usable while a run is busy.
const int kBusyCommands[] = {IDC_CMD_CANCEL, IDM_CMD_CANCEL, IDC_CMS_CANCEL, IDC_CMR_CLIP,
                             IDC_CMR_CLEAR,  IDM_CMD_CLIP_OUTPUT, IDM_CMD_CLEAR_OUTPUT};

const std::map<int, std::wstring>& Questions() {
    static const std::map<int, std::wstring> table = {
        {IDC_CMD_CANCEL, L"実行中のコマンドをキャンセルします。\nよろしいですか？"},
        {IDC_CMD_RUN, L"コマンドを実行します。\nよろしいですか？"},
        {IDC_CMD_CLOSE, L"コマンド実行を終了します。\nよろしいですか？"},
        {IDC_CMR_CLIP, L"実行結果をクリップします。\nよろしいですか？"},
        {IDC_CMS_RUN_ALL, L"実行履歴の全てのコマンドを実行します。\nよろしいですか？"},
        {IDC_CMS_DELETE, L"選択したコマンドを実行履歴から削除します。\nよろしいですか？"},
        {IDC_CMS_CANCEL, L"実行中のコマンドをキャンセルします。\nよろしいですか？"},
        {IDC_CMS_RUN, L"実行履歴の選択したコマンドを実行します。\nよろしいですか？"},
    };
    return table;
}

std::wstring WindowText(HWND window) {
    const int length = GetWindowTextLengthW(window);
    if (length <= 0) return std::wstring();
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const int read = GetWindowTextW(window, text.data(), length + 1);
    text.resize(static_cast<size_t>(read > 0 ? read : 0));
    return text;
}

void AppendText(HWND edit, const std::wstring& text) {
    const int length = GetWindowTextLengthW(edit);
    SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(length), length);
    SendMessageW(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
    SendMessageW(edit, EM_LINESCROLL, 0, SendMessageW(edit, EM_GETLINECOUNT, 0, 0));
}

}  // namespace

// The window as the run's worker sees it: every call is made on the
// window's thread, through one message.
class CmdDlg::View : public CMD::CommandView {
public:
    explicit View(CmdDlg& owner) : _owner(owner) {}

    int HistoryCount() override {
        int count = 0;
        _call([&] { count = static_cast<int>(SendMessageW(_owner._history, LB_GETCOUNT, 0, 0)); });
        return count;
    }
    void DeleteHistory(int index) override {
        _call([&] { SendMessageW(_owner._history, LB_DELETESTRING, static_cast<WPARAM>(index), 0); });
    }
    void AppendHistory(const std::wstring& line) override {
        _call([&] {
            SendMessageW(_owner._history, LB_INSERTSTRING, static_cast<WPARAM>(-1),
                         reinterpret_cast<LPARAM>(line.c_str()));
        });
    }
    void SelectHistory(int index) override {
        _call([&] { SendMessageW(_owner._history, LB_SETCURSEL, static_cast<WPARAM>(index), 0); });
    }
    std::wstring OutputText() override {
        std::wstring text;
        _call([&] { text = WindowText(_owner._output); });
        return text;
    }
    void RemoveOutputHead(size_t chars) override {
        _call([&] {
            SendMessageW(_owner._output, EM_SETSEL, 0, static_cast<LPARAM>(chars));
            SendMessageW(_owner._output, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L""));
        });
    }
    void AppendOutput(const std::wstring& text) override { _call([&] { AppendText(_owner._output, text); }); }
    int Ask(const std::wstring& text, UINT type) override {
        int answer = 0;
        _call([&] { answer = _owner.MessageBox(text, kWorkerCaption, type); });
        return answer;
    }

private:
    void _call(const std::function<void()>& call) {
        HWND dialog = _owner._hwnd;
        if (dialog && IsWindow(dialog)) SendMessageW(dialog, kViewCall, 0, reinterpret_cast<LPARAM>(&call));
    }
    CmdDlg& _owner;
};

CmdDlg* CmdDlg::Current() { return g_cmd; }

const std::vector<int>& CmdDlg::MenuCommands() {
    static const std::vector<int> ids = {IDM_CMD_LOAD_HISTORY, IDM_CMD_SAVE_HISTORY, IDM_CMD_RUN_ALL_HISTORY,
                                         IDM_CMD_CLIP_OUTPUT,  IDM_CMD_HELP,         IDM_CMD_CANCEL,
                                         IDM_CMD_RUN,          IDM_CMD_RUN_HISTORY,  IDM_CMD_CLEAR_OUTPUT};
    return ids;
}

CmdDlg::CmdDlg(Frame frame) : BaseMdiChild(false), _frame(std::move(frame)) {
    g_cmd = this;
    _firstFocusId = IDC_CMD_COMMAND;
    _view = std::make_unique<View>(*this);
    _chooser = std::make_unique<SYSTEM::OpenFileDlg>(_hwnd, L"txt", L"CmdHistory.txt", L"", SYSTEM::ProgramFolder());
    _messages.SetHandler(WM_INITDIALOG, &CmdDlg::_on_init, this);
    _messages.SetHandler(WM_COMMAND, &CmdDlg::_on_command, this);
    _messages.SetHandler(WM_NOTIFY, &CmdDlg::_on_notify, this);
    _messages.SetHandler(WM_CLOSE, &CmdDlg::_on_close, this);
    _messages.SetHandler(kRunDone, &CmdDlg::_on_run_done, this);
    _messages.SetHandler(kViewCall, &CmdDlg::_on_view_call, this);
    _messages.SetHandler(WM_SETCURSOR, &CmdDlg::_on_set_cursor, this);
    _bind_commands();
}

CmdDlg::~CmdDlg() {
    StopRun();
    if (g_cmd == this) g_cmd = nullptr;
}

INT_PTR CALLBACK CmdDlg::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!g_cmd) return FALSE;
    if (message == WM_INITDIALOG) g_cmd->_hwnd = hwnd;
    if (g_cmd->_hwnd != hwnd) return FALSE;
    return g_cmd->_messages.Invoke(hwnd, message, wParam, lParam);
}

INT_PTR CALLBACK CmdDlg::_page_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) return TRUE;
    if (message == WM_COMMAND && g_cmd && g_cmd->_hwnd) return g_cmd->_on_command(hwnd, message, wParam, lParam);
    return FALSE;
}

HWND CmdDlg::_item(int id) const {
    if (id >= IDD_CMD_HISTORY) return GetDlgItem(_pages[1], id);
    if (id >= IDD_CMD_RESULT) return GetDlgItem(_pages[0], id);
    return GetDlgItem(_hwnd, id);
}

int CmdDlg::_error(const std::wstring& text, UINT type) { return MessageBox(text, nullptr, type); }
int CmdDlg::_box(const std::wstring& text, UINT type) { return MessageBox(text, nullptr, type); }

// ---- creation -------------------------------------------------------------

INT_PTR CmdDlg::_on_init(HWND hwnd, UINT, WPARAM, LPARAM) {
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_TAB_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&icc);
    _mode = 0;
    _busy = false;
    _cancelling = false;
    HWND child = _child;
    auto closeLater = [child] {
        if (child) PostMessageW(child, WM_CLOSE, 0, 0);
    };

    SYSTEM::SqliteDb* db = SYSTEM::SqliteDb::Instance(L"");
    std::wstring error;
    if (!db->IsReady() || (!CMD::CmdTablesReady(*db) && !CMD::CreateCmdTables(*db, error))) {
        _error(error.empty() ? db->GetError() : error);
        closeLater();
        return TRUE;
    }

    _tab = GetDlgItem(hwnd, IDC_CMD_TAB);
    const wchar_t* tabs[2] = {L"実行結果", L"実行履歴"};
    for (int i = 0; i < 2; ++i) {
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<wchar_t*>(tabs[i]);
        SendMessageW(_tab, TCM_INSERTITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    }
    // The pages stand on the tab's display area, just above the tab.
    RECT tab{};
    GetWindowRect(_tab, &tab);
    MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&tab), 2);
    RECT display{0, 0, tab.right - tab.left, tab.bottom - tab.top};
    SendMessageW(_tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&display));
    HINSTANCE instance = GetModuleHandleW(nullptr);
    const int templates[2] = {IDD_CMD_RESULT, IDD_CMD_HISTORY};
    for (int i = 0; i < 2; ++i) {
        _pages[i] = CreateDialogParamW(instance, MAKEINTRESOURCEW(templates[i]), hwnd, &CmdDlg::_page_proc, 0);
        HWND above = GetWindow(_tab, GW_HWNDPREV);
        SetWindowPos(_pages[i], above ? above : HWND_TOP, tab.left + display.left, tab.top + display.top, 0, 0,
                     SWP_NOSIZE | SWP_NOACTIVATE);
    }
    _output = GetDlgItem(_pages[0], IDC_CMR_OUTPUT);
    _history = GetDlgItem(_pages[1], IDC_CMS_LIST);
    SendMessageW(_output, EM_SETLIMITTEXT, 0, 0);
    SendMessageW(_history, LB_SETHORIZONTALEXTENT, 2000, 0);
    if (!_pages[0] || !_pages[1]) {
        _error(kPartsFailed);
        closeLater();
        return TRUE;
    }

    _form = std::make_unique<CMD::CommandForm>(*db);
    if (!RefreshParts(0)) {
        _error(kPartsFailed);
        closeLater();
        return TRUE;
    }
    SetDlgItemTextW(hwnd, IDC_CMD_COMMENT, _form->CommandComment().c_str());
    _show_page(0);
    _enable_help();
    SendMessageW(hwnd, DM_SETDEFID, IDC_CMD_RUN, 0);
    return TRUE;
}

void CmdDlg::_bind_commands() {
    auto page = [this](int index, std::function<void()> then) {
        return [this, index, then] {
            _show_page(index);
            then();
        };
    };
    _commands[IDC_CMD_RUN] = [this] { RunCommand(); };
    _commands[IDM_CMD_RUN] = page(0, [this] { RunCommand(); });
    _commands[IDC_CMD_HELP] = _commands[IDM_CMD_HELP] = [this] { ShowHelp(); };
    _commands[IDC_CMD_CLOSE] = [this] { Close(); };
    _commands[IDC_CMD_CANCEL] = _commands[IDM_CMD_CANCEL] = _commands[IDC_CMS_CANCEL] = [this] { _cancel(); };
    _commands[IDM_CMD_SAVE_HISTORY] = _commands[IDC_CMS_SAVE] = page(1, [this] { SaveHistory(); });
    _commands[IDM_CMD_LOAD_HISTORY] = _commands[IDC_CMS_LOAD] = page(1, [this] { LoadHistory(); });
    _commands[IDM_CMD_RUN_HISTORY] = _commands[IDC_CMS_RUN] = page(1, [this] { RunHistory(1); });
    _commands[IDM_CMD_RUN_ALL_HISTORY] = _commands[IDC_CMS_RUN_ALL] = page(1, [this] { RunHistory(2); });
    _commands[IDM_CMD_CLIP_OUTPUT] = _commands[IDC_CMR_CLIP] = [this] { _copy_output(); };
    _commands[IDM_CMD_CLEAR_OUTPUT] = _commands[IDC_CMR_CLEAR] = [this] { _clear_output(); };
    _commands[IDC_CMS_UP] = [this] { MoveHistory(-1); };
    _commands[IDC_CMS_DOWN] = [this] { MoveHistory(1); };
    _commands[IDC_CMS_DELETE] = [this] { MoveHistory(0); };
    _commands[IDC_CMS_CLEAR] = [this] { ClearHistory(); };
}

// ---- the parts of the command line ---------------------------------------------

bool CmdDlg::RefreshParts(int part) {
    if (!_form || !_form->Refresh(part)) return false;
    _show_parts(part);
    BuildCommandLine();
    return true;
}

void CmdDlg::_show_parts(int from) {
    if (!_form) return;
    _updatingParts = true;
    auto fillList = [this](HWND list, const CMD::FormPart& part) {
        SendMessageW(list, CB_RESETCONTENT, 0, 0);
        for (const auto& text : part.Displays())
            SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(part.selected), 0);
        EnableWindow(list, part.enabled && !_busy);
    };
    for (int k = from; k < 5; ++k) {
        const CMD::FormPart& part = _form->Part(k);
        switch (k) {
        case 0: fillList(_item(IDC_CMD_COMMAND), part); break;
        case 1: fillList(_item(IDC_CMD_ACTION), part); break;
        case 2:
        case 3: {
            const ParamControls& ids = kParams[k - 2];
            HWND edit = _item(ids.edit), list = _item(ids.list);
            if (part.kind == CMD::PART_EDIT) {
                ShowWindow(list, SW_HIDE);
                ShowWindow(edit, SW_SHOW);
                EnableWindow(edit, part.enabled && !_busy);
                if (WindowText(edit) != part.text) SetWindowTextW(edit, part.text.c_str());
            } else {
                ShowWindow(edit, SW_HIDE);
                ShowWindow(list, SW_SHOW);
                fillList(list, part);
            }
            SetDlgItemTextW(_hwnd, ids.label, part.label.c_str());
            SetDlgItemTextW(_hwnd, ids.optional, part.optional ? L"*省略可" : L"");
            break;
        }
        case 4: {
            HWND edit = _item(IDC_CMD_FREE);
            EnableWindow(edit, part.enabled && !_busy);
            if (WindowText(edit) != part.text) SetWindowTextW(edit, part.text.c_str());
            break;
        }
        default: break;
        }
    }
    _updatingParts = false;
}

void CmdDlg::BuildCommandLine() {
    if (!_form) return;
    // The typed texts as the edit boxes hold them.
    _form->SetText(2, WindowText(_item(IDC_CMD_PARAM1)));
    _form->SetText(3, WindowText(_item(IDC_CMD_PARAM2)));
    _form->SetText(4, WindowText(_item(IDC_CMD_FREE)));
    _pending.Clear();
    const CMD::ComposedCommand composed = _form->Compose();
    _pending.names.push_back(composed.name);
    _pending.arguments.push_back(composed.arguments);
    SetDlgItemTextW(_hwnd, IDC_CMD_LINE, composed.Display().c_str());
}

void CmdDlg::_selection_changed(int part) {
    HWND list = part == 0 ? _item(IDC_CMD_COMMAND)
                : part == 1 ? _item(IDC_CMD_ACTION)
                            : _item(kParams[part - 2].list);
    const int index = static_cast<int>(SendMessageW(list, CB_GETCURSEL, 0, 0));
    // The typed texts are kept for a change below the command.
    BuildCommandLine();
    if (!_form->Select(part, index)) {
        _error(kPartsFailed);
        Close();
        return;
    }
    _show_parts(part + 1);
    BuildCommandLine();
    if (part == 0) {
        SetDlgItemTextW(_hwnd, IDC_CMD_COMMENT, _form->CommandComment().c_str());
        _enable_help();
    }
}

void CmdDlg::_enable_help() {
    const bool enable = !_busy && _form && _form->CommandId() != kWhoisId;
    EnableWindow(_item(IDC_CMD_HELP), enable);
    _update_menu_items();
}

// ---- commands ----------------------------------------------------------------------

INT_PTR CmdDlg::_on_command(HWND, UINT, WPARAM wParam, LPARAM) {
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    switch (id) {
    case IDC_CMD_COMMAND:
    case IDC_CMD_ACTION:
    case IDC_CMD_PARAM1_LIST:
    case IDC_CMD_PARAM2_LIST:
        if (code == CBN_SELCHANGE && !_busy && _form) {
            _selection_changed(id == IDC_CMD_COMMAND  ? 0
                               : id == IDC_CMD_ACTION ? 1
                               : id == IDC_CMD_PARAM1_LIST ? 2
                                                           : 3);
        }
        return TRUE;
    case IDC_CMD_PARAM1:
    case IDC_CMD_PARAM2:
    case IDC_CMD_FREE:
        if (code == EN_CHANGE && !_updatingParts && !_busy) BuildCommandLine();
        return TRUE;
    default:
        break;
    }
    if (code != BN_CLICKED) return FALSE;
    auto it = _commands.find(id);
    if (it == _commands.end()) return FALSE;
    if (_busy && std::find(std::begin(kBusyCommands), std::end(kBusyCommands), id) == std::end(kBusyCommands))
        return TRUE;
    if (!ConfirmCommand(id)) return TRUE;
    auto handler = it->second;
    handler();
    return TRUE;
}

bool CmdDlg::ConfirmCommand(int id) {
    if (!SYSTEM::IsEnterKeyDown()) return true;
    auto question = Questions().find(id);
    if (question == Questions().end()) return true;
    const int count = static_cast<int>(SendMessageW(_history, LB_GETCOUNT, 0, 0));
    const int selected = static_cast<int>(SendMessageW(_history, LB_GETCURSEL, 0, 0));
    switch (id) {
    case IDC_CMD_RUN:
        if (!_check_required()) return false;
        break;
    case IDC_CMD_CANCEL:
    case IDC_CMS_CANCEL: return true;
    case IDC_CMR_CLIP:
        if (GetWindowTextLengthW(_output) == 0) return true;
        break;
    case IDC_CMS_RUN_ALL:
        if (count == 0) return true;
        break;
    case IDC_CMS_DELETE:
    case IDC_CMS_RUN:
        if (count == 0 || selected < 0) return true;
        break;
    default: break;
    }
    return _box(question->second, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

bool CmdDlg::_check_required() {
    BuildCommandLine();
    const int missing = _form ? _form->MissingParameter() : -1;
    if (missing < 0) return true;
    _error(_form->Part(missing).label + L"が入力されていません。");
    SetFocus(_item(kParams[missing - 2].edit));
    return false;
}

void CmdDlg::RunCommand() {
    if (_busy || !_form) return;
    if (!_check_required()) return;
    if (_form->OverlongPart() >= 0) {
        _error(kTooLong);
        return;
    }
    _mode = 0;
    BuildCommandLine();
    if (!_prepare_lines()) return;
    SetIdle(false);
    _show_page(0);
    Execute();
}

bool CmdDlg::_prepare_lines() {
    _pending.lines.clear();
    for (size_t i = 0; i < _pending.names.size(); ++i) {
        const std::wstring line = CMD::FullCommandLine(_pending.names[i], _pending.arguments[i]);
        if (line.size() > CMD::kMaxLineChars) {
            _pending.lines.clear();
            _error(kTooLong);
            return false;
        }
        _pending.lines.push_back(line);
    }
    return !_pending.names.empty();
}

bool CmdDlg::Execute() {
    _join_run();
    if (_pending.lines.size() != _pending.names.size() && !_prepare_lines()) {
        SetIdle(true);
        return false;
    }
    _worker = std::make_unique<WORKER::CommandWoker>(_pending.names, _pending.lines, _pending.arguments, *_view, _mode);
    WORKER::CommandWoker* worker = _worker.get();
    HWND dialog = _hwnd;
    _thread = std::thread([worker, dialog] {
        worker->exec();
        PostMessageW(dialog, kRunDone, 0, 0);
    });
    return true;
}

INT_PTR CmdDlg::_on_run_done(HWND, UINT, WPARAM, LPARAM) {
    if (!_thread.joinable()) return TRUE;
    _join_run();
    _show_page(0);
    _mode = 0;
    SetIdle(true);
    return TRUE;
}

INT_PTR CmdDlg::_on_view_call(HWND, UINT, WPARAM, LPARAM lParam) {
    ++_viewCalls;
    SYSTEM::ScopeExit done([this] { --_viewCalls; });
    if (const auto* call = reinterpret_cast<const std::function<void()>*>(lParam)) (*call)();
    return TRUE;
}

INT_PTR CmdDlg::_on_set_cursor(HWND hwnd, UINT, WPARAM, LPARAM) {
    if (!_busy) return FALSE;
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, TRUE);
    return TRUE;
}

void CmdDlg::_join_run() {
    if (_thread.joinable()) _thread.join();
    _worker.reset();
}

void CmdDlg::StopRun() {
    if (!_thread.joinable()) return;
    if (_worker) _worker->Stop();
    // Called from inside one of the worker's calls (the program ends while
    // a question of the run is open): the worker waits for that call to
    // return, so it cannot be waited for here. It stops once the call has
    // returned, and the destructor waits for it.
    if (_viewCalls > 0) return;
    // The worker may be calling this thread: take its calls while waiting.
    HANDLE done = _worker ? _worker->DoneEvent() : nullptr;
    if (done) SYSTEM::WaitServingSentMessages(done, 10000);
    _join_run();
    _busy = false;
}

void CmdDlg::_cancel() {
    if (_cancelling || !_worker) return;
    _cancelling = true;
    _worker->Cancel();
    _cancelling = false;
}

void CmdDlg::SetIdle(bool idle) {
    _busy = !idle;
    if (idle) {
        _cancelling = false;
        AppendText(_output, L"\r\n");
    }
    for (int id : kBusyDialogControls) EnableWindow(_item(id), idle);
    for (int id : kBusyHistoryControls) EnableWindow(_item(id), idle);
    if (idle) {
        _show_parts(0);
    } else {
        for (int id : {IDC_CMD_COMMAND, IDC_CMD_ACTION, IDC_CMD_PARAM1, IDC_CMD_PARAM1_LIST, IDC_CMD_PARAM2,
                       IDC_CMD_PARAM2_LIST, IDC_CMD_FREE})
            EnableWindow(_item(id), FALSE);
    }
    EnableWindow(_item(IDC_CMD_CANCEL), !idle);
    EnableWindow(_item(IDC_CMS_CANCEL), !idle);
    EnableOtherWindows(idle);
    if (_frame.updateToolbar) _frame.updateToolbar(idle);
    _enable_help();
    // The default button and the focus.
    if (!idle && _mode != 0) {
        SendMessageW(_pages[1], DM_SETDEFID, IDC_CMS_CANCEL, 0);
        SetFocus(_item(IDC_CMS_CANCEL));
    } else {
        const int id = idle ? IDC_CMD_RUN : IDC_CMD_CANCEL;
        SendMessageW(_hwnd, DM_SETDEFID, static_cast<WPARAM>(id), 0);
        SetFocus(_item(id));
    }
    if (HWND frame = GetParent(_mdiClient)) DrawMenuBar(frame);
}

void CmdDlg::_show_page(int index) {
    if (index != 0 && index != 1) index = 0;
    if (_tab) SendMessageW(_tab, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
    ShowWindow(_pages[index], SW_SHOW);
    ShowWindow(_pages[1 - index], SW_HIDE);
}

INT_PTR CmdDlg::_on_notify(HWND, UINT, WPARAM, LPARAM lParam) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && header->idFrom == IDC_CMD_TAB && header->code == static_cast<UINT>(TCN_SELCHANGE))
        _show_page(static_cast<int>(SendMessageW(_tab, TCM_GETCURSEL, 0, 0)));
    return FALSE;
}

INT_PTR CmdDlg::_on_close(HWND, UINT, WPARAM, LPARAM) {
    Close();
    return TRUE;
}

void CmdDlg::Close() {
    if (_busy) return;
    if (_help.IsOpen()) _help.CloseMdiChild();
    CloseMdiChild();
}

LRESULT CmdDlg::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CLOSE:
        Close();
        return 0;
    case WM_MDIACTIVATE:
        if (reinterpret_cast<HWND>(lParam) == hwnd)
            _insert_menu();
        else if (reinterpret_cast<HWND>(wParam) == hwnd)
            _remove_menu();
        return 0;
    case WM_DESTROY:
        _remove_menu();
        break;
    default:
        break;
    }
    return BaseMdiChild::WindowProc(hwnd, message, wParam, lParam);
}

// ---- the window's menu ------------------------------------------------------------

void CmdDlg::_insert_menu() {
    HWND frame = _mdiClient ? GetParent(_mdiClient) : nullptr;
    if (!frame || !GetMenu(frame)) return;
    HMENU before = _popup;
    _popup = WINDOW::InsertFrameMenu(frame, _popup, kMenuCaption,
                                     {IDM_CMD_LOAD_HISTORY, IDM_CMD_SAVE_HISTORY, -2, IDM_CMD_RUN,
                                      IDM_CMD_RUN_ALL_HISTORY, IDM_CMD_RUN_HISTORY, IDM_CMD_CANCEL, -2,
                                      IDM_CMD_CLIP_OUTPUT, IDM_CMD_CLEAR_OUTPUT, -2, IDM_CMD_HELP, -1});
    if (_popup && _popup == before) return;  // in place already
    if (_frame.keepMenuEnabled) _frame.keepMenuEnabled(_popup);
    _update_menu_items();
    DrawMenuBar(frame);
}

void CmdDlg::_remove_menu() {
    if (!_popup) return;
    HWND frame = _mdiClient ? GetParent(_mdiClient) : nullptr;
    WINDOW::RemoveFrameMenu(frame, _popup);
    if (_frame.keepMenuEnabled) _frame.keepMenuEnabled(nullptr);
    if (frame) DrawMenuBar(frame);
}

void CmdDlg::_update_menu_items() {
    if (!_popup) return;
    auto set = [this](int id, bool enable) {
        EnableMenuItem(_popup, static_cast<UINT>(id), MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED));
    };
    for (int id : kBusyMenuItems) set(id, !_busy);
    set(IDM_CMD_HELP, !_busy && _form && _form->CommandId() != kWhoisId);
    set(IDM_CMD_CANCEL, _busy);
}

// ---- output --------------------------------------------------------------------------

void CmdDlg::_copy_output() {
    if (GetWindowTextLengthW(_output) == 0) {
        _error(L"クリップするコマンド実行結果がありません。");
        return;
    }
    SendMessageW(_output, EM_SETSEL, 0, -1);
    SendMessageW(_output, WM_COPY, 0, 0);
    _box(L"コマンド実行結果をクリップしました。", MB_OK);
}

void CmdDlg::_clear_output() {
    if (GetWindowTextLengthW(_output) == 0) return;
    if (_box(L"実行結果をクリアします。\nよろしいですか？", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES)
        SetWindowTextW(_output, L"");
}

// ---- help -----------------------------------------------------------------------------

void CmdDlg::ShowHelp() {
    if (_busy || !_form) return;
    const std::wstring name = _form->CommandName();
    if (name.empty() || name == L"WHOIS") return;
    const bool wasOpen = _help.IsOpen();
    if (!_help.Open(_mdiClient, _owner)) return;
    const std::wstring program = SYSTEM::FindSystemProgram(name);
    const std::wstring subject = _form->HelpSubject();
    const std::wstring line = CMD::HelpCommandLine(program.empty() ? name : L"\"" + program + L"\"", name, subject);
    if (!_help.ShowCommandHelp(line, name + subject)) {
        _error(L"ヘルプの表示に失敗しました。");
        return;
    }
    HWND child = _help.GetMdiChildHandle();
    if (!wasOpen || !IsWindowVisible(child)) {
        _help.FitToText();
        ShowWindow(child, SW_SHOW);
    }
    SendMessageW(child, WM_SYSCOMMAND, SC_RESTORE, 0);
    SendMessageW(_mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child), 0);
    BringWindowToTop(child);
}

// ---- history ---------------------------------------------------------------------------

std::wstring CmdDlg::_history_text(int index) const {
    const LRESULT length = SendMessageW(_history, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length == LB_ERR || length <= 0) return std::wstring();
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    SendMessageW(_history, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(length));
    return text;
}

std::vector<std::wstring> CmdDlg::_history_entries() const {
    std::vector<std::wstring> entries;
    const int count = static_cast<int>(SendMessageW(_history, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) entries.push_back(_history_text(i));
    return entries;
}

void CmdDlg::RunHistory(int mode) {
    if (_busy) return;
    _pending.Clear();
    const int count = static_cast<int>(SendMessageW(_history, LB_GETCOUNT, 0, 0));
    if (mode == 2 && count > 0) SendMessageW(_history, LB_SETCURSEL, 0, 0);
    const int selected = static_cast<int>(SendMessageW(_history, LB_GETCURSEL, 0, 0));
    if (count <= 0 || selected < 0) {
        _error(mode == 2 ? L"コマンド実行履歴がありません。" : L"コマンド実行履歴が選択されていません。");
        return;
    }
    const int first = mode == 2 ? 0 : selected;
    const int last = mode == 2 ? count - 1 : selected;
    for (int i = first; i <= last; ++i) {
        const std::wstring text = _history_text(i);
        if (text.empty()) continue;
        if (text.size() > CMD::kMaxLineChars) {
            _pending.Clear();
            _error(kTooLong);
            return;
        }
        const size_t blank = text.find(L' ');
        _pending.names.push_back(text.substr(0, blank));
        _pending.arguments.push_back(blank == std::wstring::npos ? std::wstring() : text.substr(blank + 1));
    }
    if (_pending.names.empty() || !_prepare_lines()) return;
    _mode = mode;
    SetIdle(false);
    Execute();
}

void CmdDlg::MoveHistory(int direction) {
    if (_busy) return;
    const int selected = static_cast<int>(SendMessageW(_history, LB_GETCURSEL, 0, 0));
    const int count = static_cast<int>(SendMessageW(_history, LB_GETCOUNT, 0, 0));
    if (selected < 0 || selected >= count) return;
    if ((direction < 0 && selected == 0) || (direction > 0 && selected == count - 1)) return;
    const std::wstring text = _history_text(selected);
    SendMessageW(_history, LB_DELETESTRING, static_cast<WPARAM>(selected), 0);
    if (direction != 0) {
        const int to = selected + (direction < 0 ? -1 : 1);
        SendMessageW(_history, LB_INSERTSTRING, static_cast<WPARAM>(to), reinterpret_cast<LPARAM>(text.c_str()));
        SendMessageW(_history, LB_SETCURSEL, static_cast<WPARAM>(to), 0);
    } else if (count > 1) {
        const int next = selected < count - 1 ? selected : count - 2;
        SendMessageW(_history, LB_SETCURSEL, static_cast<WPARAM>(next), 0);
    }
}

void CmdDlg::ClearHistory() {
    if (_busy || SendMessageW(_history, LB_GETCOUNT, 0, 0) <= 0) return;
    if (_box(L"実行履歴をクリアします。\nよろしいですか？", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES)
        SendMessageW(_history, LB_RESETCONTENT, 0, 0);
}

void CmdDlg::SaveHistory() {
    if (_busy) return;
    const std::vector<std::wstring> entries = _history_entries();
    if (entries.empty()) {
        _error(L"保存するコマンド履歴がありません。");
        return;
    }
    wchar_t path[kPathChars] = {};
    if (!_chooser->Show(path, kPathChars, kIconId, L"コマンド履歴の保存",
                        OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY, L"", false)) {
        if (CommDlgExtendedError() != 0) _error(L"ファイルの作成に失敗しました。");
        return;
    }
    if (!CMD::SaveHistoryFile(path, entries)) {
        _error(L"ファイルの作成に失敗しました。");
        return;
    }
    _box(L"コマンド実行履歴を保存しました。", MB_ICONINFORMATION);
}

void CmdDlg::LoadHistory() {
    if (_busy) return;
    const std::wstring failed = L"コマンド実行履歴を読み込めませんでした。";
    wchar_t path[kPathChars] = {};
    if (!_chooser->Show(path, kPathChars, kIconId, L"コマンド履歴の読み込み", OFN_FILEMUSTEXIST | OFN_HIDEREADONLY,
                        L"", true)) {
        if (CommDlgExtendedError() != 0) _error(failed);
        return;
    }
    std::vector<std::wstring> lines;
    const CMD::HistoryLoad result = CMD::LoadHistoryFile(path, CMD::CommandNames(), lines);
    if (result == CMD::HistoryLoad::OpenFailed) {
        _error(failed);
        return;
    }
    if (result == CMD::HistoryLoad::ConversionFailed) _error(L"メモリの確保に失敗しました。");
    if (lines.empty()) {
        _error(failed);
        return;
    }
    if (SendMessageW(_history, LB_GETCOUNT, 0, 0) > 0) {
        if (_box(L"コマンド実行履歴を削除して読み込みますか？", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
        SendMessageW(_history, LB_RESETCONTENT, 0, 0);
    }
    for (const auto& line : lines)
        SendMessageW(_history, LB_INSERTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(line.c_str()));
    _box(L"コマンド実行履歴を読み込みました。", MB_ICONINFORMATION);
}
