#include "app/LogmodeDlg.h"

#include <commctrl.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <algorithm>

#include "app/MainToolbar.h"
#include "foundation/CommandRunner.h"
#include "foundation/ProgramState.h"
#include "foundation/ScopeExit.h"
#include "foundation/ShellUtil.h"
#include "foundation/StringUtil.h"
#include "foundation/Synchronization.h"
#include "foundation/Trace.h"
#include "foundation/window/EnterKey.h"
#include "foundation/window/OpenFileDlg.h"
#include "foundation/window/WindowUtil.h"
#include "net/ValueValidator.h"
#include "resources/logmode_ids.h"
#include "resources/resource_ids.h"
#include "settings/DisplayItems.h"

namespace {

LogmodeDlg* g_logmode = nullptr;

const wchar_t kNameError[] =
    L"タスクスケジューラのタスク名の入力内容に誤りがあります。\r\n使用できない文字や、文字数(1～221文字)を確認してください。";
const wchar_t kFolderError[] =
    L"ログファイルフォルダの入力内容に誤りがあります。\r\n正しいフォルダパスを指定してください。";
const wchar_t kFileNameError[] =
    L"ファイル名を指定するの入力内容に誤りがあります。\r\n使用できない文字を確認してください。";
const wchar_t kLengthError[] = L"「ログファイルフォルダとログファイル名は\r\n合わせて259文字以内にしてください。」";
const wchar_t kSettingsMissing[] =
    L"Corvale5が使用する設定ファイルの入力内容に誤りがあります。\r\n正しいファイルパスを指定してください。";
const wchar_t kSettingsExtension[] =
    L"Corvale5が使用する設定ファイルの入力内容に誤りがあります。\r\n拡張子が.ini以外のファイルは使用できません。";
const wchar_t kTaskExists[] = L"同名のタスクが既に存在しています。";
const wchar_t kOtherUsersTask[] = L"他のユーザが作成した同名のタスクが既に存在しています。";
const wchar_t kCloseQuestion[] = L"ログモード起動時の設定を終了します。\nよろしいですか？";

constexpr size_t kMaxTaskName = 221;
constexpr int kDefaultZoneRow = LogmodeSettings::kDefaultZoneRow;

// The questions asked while Enter is down, by control id.
const std::map<int, std::wstring>& ConfirmTexts() {
    static const std::map<int, std::wstring> texts = {
        {IDC_LOG_SHORTCUT, L"Corvale5のショートカットを作成します。\nよろしいですか？"},
        {IDC_LOG_CLOSE, kCloseQuestion},
        {IDCANCEL, kCloseQuestion},
    };
    return texts;
}

// The controls the enabling rule switches.
const int kSwitchedControls[] = {IDC_LOG_TASK_NAME, IDC_LOG_FILE_NAME,     IDC_LOG_FOLDER,         IDC_LOG_SETTINGS_FILE,
                                 IDC_LOG_DATE_NAME, IDC_LOG_GIVEN_NAME,    IDC_LOG_ZONE_CHANGE,    IDC_LOG_OVERWRITE,
                                 IDC_LOG_FOLDER_BROWSE, IDC_LOG_SETTINGS_BROWSE, IDC_LOG_SHORTCUT, IDC_LOG_SET_TASK};

// The edits checked when they lose the focus, and the controls whose focus
// skips the check.
const std::map<int, std::vector<int>>& FocusExemptions() {
    static const std::map<int, std::vector<int>> table = {
        {IDC_LOG_TASK_NAME, {IDC_LOG_EXISTING_TASK, IDC_LOG_SHORTCUT}},
        {IDC_LOG_FILE_NAME, {}},
        {IDC_LOG_FOLDER, {IDC_LOG_FOLDER_BROWSE}},
        {IDC_LOG_SETTINGS_FILE, {IDC_LOG_SETTINGS_BROWSE}},
    };
    return table;
}

bool HoldsQuote(const std::wstring& text) { return text.find(L'"') != std::wstring::npos; }

bool IsFolder(const std::wstring& path) {
    return !path.empty() && !HoldsQuote(path) && path.size() < MAX_PATH && PathIsDirectoryW(path.c_str());
}

// The width a drop-down list needs for its longest name.
int DroppedWidth(HWND combo) {
    const int count = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
    size_t longest = 0;
    for (int i = 0; i < count; ++i) {
        const int length = static_cast<int>(SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0));
        if (length <= 0) continue;
        std::wstring text(static_cast<size_t>(length) + 1, L'\0');
        SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
        text.resize(static_cast<size_t>(length));
        longest = std::max(longest, STRING::ToAnsi(text).size());
    }
    return static_cast<int>(static_cast<double>(longest) * 6.3);
}

int CALLBACK BrowseCallback(HWND hwnd, UINT message, LPARAM, LPARAM data) {
    if (message == BFFM_INITIALIZED && data) SendMessageW(hwnd, BFFM_SETSELECTIONW, TRUE, data);
    return 0;
}

}  // namespace

LogmodeDlg* LogmodeDlg::Current() { return g_logmode; }

LogmodeDlg::LogmodeDlg() : BaseMdiChild(false) {
    g_logmode = this;
    _firstFocusId = IDC_LOG_TASK_NAME;
    _programFolder = SYSTEM::ProgramFolder();
    _taskProgramFolder = _programFolder;
    _lastFolder = _taskProgramFolder;
    _taskSettingsFile = _taskProgramFolder + L"\\corvale5.ini";
    _admin = SYSTEM::IsAdministratorsMember();
    _searchDone.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    _events.SetHandler(WM_INITDIALOG, &LogmodeDlg::OnInitDialog, this);
    _events.SetHandler(WM_COMMAND, &LogmodeDlg::OnCommand, this);
    _events.SetHandler(WM_CLOSE, &LogmodeDlg::OnClose, this);
    _events.Set(kTasksFound, [this](HWND, UINT, WPARAM, LPARAM) -> INT_PTR {
        _found.RunQueued();
        return TRUE;
    });
    _events.Set(WM_DESTROY, [this](HWND, UINT, WPARAM, LPARAM) -> INT_PTR {
        _found.Close();
        return FALSE;
    });
}

LogmodeDlg::~LogmodeDlg() {
    _found.Close();
    WaitSearch();
    _subclasses.clear();
    if (g_logmode == this) g_logmode = nullptr;
}

INT_PTR CALLBACK LogmodeDlg::StaticDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    LogmodeDlg* self = g_logmode;
    if (!self) return FALSE;
    if (message == WM_INITDIALOG) self->_hwnd = hwnd;
    if (self->_hwnd != hwnd) return FALSE;
    return self->_events.Invoke(hwnd, message, wParam, lParam);
}

LRESULT LogmodeDlg::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CLOSE:
        _suppress = true;
        if (!WaitSearch()) return 0;
        if (CanClose()) {
            if (_mdiClient) SendMessageW(_mdiClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(hwnd), 0);
            _child = nullptr;
        }
        return 0;
    case WM_MDIACTIVATE:
        // The checks wait while another child is active.
        _suppress = reinterpret_cast<HWND>(lParam) != hwnd;
        break;
    case WM_COMMAND:
        // Escape reaches the MDI child as IDCANCEL without a control.
        if (LOWORD(wParam) == IDCANCEL && lParam == 0 && _hwnd && IsWindow(_hwnd)) {
            SendMessageW(_hwnd, WM_COMMAND, wParam, 0);
            return 0;
        }
        break;
    default:
        break;
    }
    return BaseMdiChild::WindowProc(hwnd, message, wParam, lParam);
}

bool LogmodeDlg::IsValidTaskName(const std::wstring& text, bool emptyResult) {
    if (text.empty()) return emptyResult;
    if (text.find_first_not_of(L" \x3000") == std::wstring::npos) return false;
    if (text.find_first_of(L"\\/:*?\"<>|") != std::wstring::npos) return false;
    return text.size() <= kMaxTaskName;
}

bool LogmodeDlg::_checked(int id) const { return SendMessageW(_item(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
void LogmodeDlg::_check(int id, bool on) {
    SendMessageW(_item(id), BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}
std::wstring LogmodeDlg::_text(int id) const {
    HWND item = _item(id);
    const int length = GetWindowTextLengthW(item);
    std::wstring text(static_cast<size_t>(std::max(length, 0)) + 1, L'\0');
    GetWindowTextW(item, text.data(), length + 1);
    text.resize(wcslen(text.c_str()));
    return text;
}
void LogmodeDlg::_set_text(int id, const std::wstring& text) { SetWindowTextW(_item(id), text.c_str()); }
void LogmodeDlg::_enable(int id, bool on) { EnableWindow(_item(id), on ? TRUE : FALSE); }

void LogmodeDlg::_refuse(const std::wstring& text, int editId) {
    const bool previous = _suppress.exchange(true);
    MessageBox(text, nullptr, MB_ICONERROR);
    _suppress = previous;
    HWND edit = _item(editId);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    SetFocus(edit);
}

bool LogmodeDlg::_confirm(int id) {
    auto text = ConfirmTexts().find(id);
    if (text == ConfirmTexts().end()) return true;
    return SYSTEM::ConfirmOnEnterKey(text->second, _hwnd);
}

INT_PTR LogmodeDlg::OnInitDialog(HWND hwnd, UINT, WPARAM, LPARAM) {
    _hwnd = hwnd;
    _found.Open(hwnd);
    InitCommonControls();
    _commands.clear();
    _suppress = true;

    _subclasses.clear();
    for (const auto& [id, exempt] : FocusExemptions()) {
        auto subclass = std::make_unique<WINDOW::WindowSubclass>(hwnd, id);
        const int editId = id;
        subclass->SubclassEvents().SetHandler(WM_KILLFOCUS, [this, editId](HWND edit, UINT message, WPARAM wParam,
                                                                           LPARAM lParam) -> LRESULT {
            const LRESULT result = DefSubclassProc(edit, message, wParam, lParam);
            _on_kill_focus(editId, reinterpret_cast<HWND>(wParam));
            return result;
        });
        _subclasses[id] = std::move(subclass);
    }

    _check(IDC_LOG_NEW_TASK, true);
    _check(IDC_LOG_EXISTING_TASK, false);
    _check(IDC_LOG_GIVEN_NAME, true);
    _check(IDC_LOG_DATE_NAME, false);
    _check(IDC_LOG_ZONE_CHANGE, false);
    _check(IDC_LOG_OVERWRITE, true);
    _set_text(IDC_LOG_TASK_NAME, L"");
    _set_text(IDC_LOG_FILE_NAME, L"corvale5.log");
    _set_text(IDC_LOG_FOLDER, _programFolder);
    _set_text(IDC_LOG_SETTINGS_FILE, _taskSettingsFile);
    HWND zones = _item(IDC_LOG_ZONE);
    SendMessageW(zones, CB_RESETCONTENT, 0, 0);
    for (const auto& text : TimeZoneTexts()) SendMessageW(zones, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    SendMessageW(zones, CB_SETCURSEL, kDefaultZoneRow, 0);

    StartTaskSearch();
    _name_zone_rule();

    auto on = [this](std::initializer_list<int> ids, std::function<void()> action) {
        for (int id : ids) _commands[static_cast<WORD>(id)] = [action](WORD, LPARAM) { action(); };
    };
    on({IDC_LOG_NEW_TASK, IDC_LOG_EXISTING_TASK}, [this] { _mode_change(); });
    _commands[IDC_LOG_TASK_LIST] = [this](WORD code, LPARAM) {
        if (code == CBN_SELCHANGE) _load_selected_task();
    };
    on({IDC_LOG_SEARCH_AGAIN}, [this] {
        _enable(IDC_LOG_SET_TASK, false);
        StartTaskSearch();
    });
    on({IDC_LOG_SCHEDULER}, [this] { _open_scheduler(); });
    on({IDC_LOG_FOLDER_BROWSE}, [this] { _browse_folder(); });
    on({IDC_LOG_GIVEN_NAME, IDC_LOG_DATE_NAME, IDC_LOG_ZONE_CHANGE}, [this] { _name_zone_rule(); });
    on({IDC_LOG_SETTINGS_BROWSE}, [this] { _browse_settings(); });
    on({IDC_LOG_SHORTCUT}, [this] { _create_shortcut(); });
    on({IDC_LOG_SET_TASK}, [this] { _set_task(); });
    on({IDC_LOG_CLOSE, IDCANCEL}, [this] { _close(); });
    _suppress = false;
    return TRUE;
}

INT_PTR LogmodeDlg::OnCommand(HWND, UINT, WPARAM wParam, LPARAM lParam) {
    _lastCommand = wParam;
    auto handler = _commands.find(LOWORD(wParam));
    if (handler == _commands.end()) return FALSE;
    auto call = handler->second;
    call(HIWORD(wParam), lParam);
    return TRUE;
}

INT_PTR LogmodeDlg::OnClose(HWND, UINT, WPARAM, LPARAM) {
    if (!_confirm(static_cast<int>(_lastCommand))) return TRUE;
    _suppress = true;
    if (_child) PostMessageW(_child, WM_CLOSE, 0, 0);
    return TRUE;
}

void LogmodeDlg::_close() {
    _lastCommand = IDC_LOG_CLOSE;
    if (!_confirm(IDC_LOG_CLOSE)) return;
    _suppress = true;
    if (!WaitSearch()) return;
    if (_child) PostMessageW(_child, WM_CLOSE, 0, 0);
}

// ---- the task search ----------------------------------------------------------

void LogmodeDlg::StartTaskSearch() {
    if (!WaitSearch()) return;
    ResetEvent(_searchDone.get());
    _searching = true;
    _createdDuringSearch.clear();
    ShowWindow(_item(IDC_LOG_SEARCHING), SW_SHOW);
    _enable(IDC_LOG_TASK_LIST, false);
    _enable(IDC_LOG_SEARCH_AGAIN, false);
    _enabling_rule();
    _searchThread = std::make_unique<std::thread>([this] { _search_body(); });
}

// The search thread: it touches no window, so that it never waits for the
// window's thread.
void LogmodeDlg::_search_body() {
    SYSTEM::ScopeExit done([this] { SetEvent(_searchDone.get()); });
    try {
        std::vector<std::wstring> names = _taskManager.FindTasks();
        _found.Post([this, names = std::move(names)] { _show_found_tasks(names); });
    } catch (...) {
        CV_TRACE(L"LogmodeDlg::_search_body", L"例外発生");
    }
}

void LogmodeDlg::_show_found_tasks(const std::vector<std::wstring>& names) {
    _searching = false;
    HWND list = _item(IDC_LOG_TASK_LIST);
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
    for (const auto& name : names) SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    // The search may have listed the tasks before these were made.
    for (const auto& name : _createdDuringSearch)
        if (SendMessageW(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(name.c_str())) ==
            CB_ERR)
            SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    _createdDuringSearch.clear();
    SendMessageW(list, CB_SETCURSEL, 0, 0);
    SendMessageW(list, CB_SETDROPPEDWIDTH, static_cast<WPARAM>(DroppedWidth(list)), 0);
    ShowWindow(_item(IDC_LOG_SEARCHING), SW_HIDE);
    _enable(IDC_LOG_TASK_LIST, true);
    _enable(IDC_LOG_SEARCH_AGAIN, true);
    if (!names.empty()) _enable(IDC_LOG_EXISTING_TASK, true);
    _enabling_rule();
    if (_checked(IDC_LOG_EXISTING_TASK)) _load_selected_task();
}

bool LogmodeDlg::WaitSearch() {
    if (!_searchThread) return true;
    if (_waiting) return false;
    _waiting = true;
    SYSTEM::ScopeExit waited([this] { _waiting = false; });
    HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    HANDLE done = _searchDone.get();
    while (SYSTEM::WaitServingSentMessages(done, 100) == WAIT_TIMEOUT) {
        // What is queued for the window is handled meanwhile.
        MSG msg{};
        while (_child && PeekMessageW(&msg, _child, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        while (_hwnd && IsWindow(_hwnd) && PeekMessageW(&msg, _hwnd, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    if (_searchThread->joinable()) _searchThread->join();
    _searchThread.reset();
    // What the search found is listed now, not when its message comes.
    _found.RunQueued();
    SetCursor(previous ? previous : LoadCursorW(nullptr, IDC_ARROW));
    return true;
}

// ---- rules --------------------------------------------------------------------

void LogmodeDlg::_enabling_rule() {
    const bool enabled =
        !_checked(IDC_LOG_EXISTING_TASK) ||
        (IsWindowEnabled(_item(IDC_LOG_SEARCH_AGAIN)) && SendMessageW(_item(IDC_LOG_TASK_LIST), CB_GETCOUNT, 0, 0) > 0);
    for (int id : kSwitchedControls) _enable(id, enabled);
    if (enabled) _name_zone_rule();
}

void LogmodeDlg::_name_zone_rule() {
    if (_checked(IDC_LOG_GIVEN_NAME)) {
        _enable(IDC_LOG_FILE_NAME, true);
        _enable(IDC_LOG_ZONE_CHANGE, false);
        _enable(IDC_LOG_ZONE, false);
    } else {
        _enable(IDC_LOG_FILE_NAME, false);
        _enable(IDC_LOG_ZONE_CHANGE, true);
        _enable(IDC_LOG_ZONE, _checked(IDC_LOG_ZONE_CHANGE));
    }
}

void LogmodeDlg::_mode_change() {
    const bool fresh = _checked(IDC_LOG_NEW_TASK);
    ShowWindow(_item(IDC_LOG_TASK_NAME), fresh ? SW_SHOW : SW_HIDE);
    ShowWindow(_item(IDC_LOG_TASK_LIST), fresh ? SW_HIDE : SW_SHOW);
    ShowWindow(_item(IDC_LOG_SEARCH_AGAIN), fresh ? SW_HIDE : SW_SHOW);
    if (fresh) {
        _taskProgramFolder = _programFolder;
        _lastFolder = _taskProgramFolder;
        _taskSettingsFile = _taskProgramFolder + L"\\corvale5.ini";
        ShowRecord(LogmodeSettings());
    } else {
        _load_selected_task();
    }
    _enabling_rule();
}

void LogmodeDlg::_load_selected_task() {
    HWND list = _item(IDC_LOG_TASK_LIST);
    const LRESULT selected = SendMessageW(list, CB_GETCURSEL, 0, 0);
    if (selected == CB_ERR) return;
    const LRESULT length = SendMessageW(list, CB_GETLBTEXTLEN, static_cast<WPARAM>(selected), 0);
    if (length <= 0) return;
    std::wstring name(static_cast<size_t>(length) + 1, L'\0');
    SendMessageW(list, CB_GETLBTEXT, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(name.data()));
    name.resize(static_cast<size_t>(length));
    TaskManager manager;
    if (!manager.QueryTask(true, TaskManager::TaskPath(name))) return;
    _taskProgramFolder = manager.CommandFolder();
    _taskSettingsFile = _taskProgramFolder + L"\\corvale5.ini";
    LogmodeSettings record;
    const std::wstring arguments = manager.GetArguments();
    record.ParseArguments(arguments.c_str(), arguments.size());
    ShowRecord(record);
}

void LogmodeDlg::ShowRecord(LogmodeSettings record) {
    if (!record.flags[LogmodeSettings::FOLDER]) record.texts[LogmodeSettings::LOG_FOLDER] = _taskProgramFolder;
    _set_text(IDC_LOG_FOLDER, record.texts[LogmodeSettings::LOG_FOLDER]);
    _check(IDC_LOG_GIVEN_NAME, record.flags[LogmodeSettings::NAME] != 0);
    _check(IDC_LOG_DATE_NAME, record.flags[LogmodeSettings::NAME] == 0);
    _set_text(IDC_LOG_FILE_NAME, record.texts[LogmodeSettings::LOG_FILE]);
    _check(IDC_LOG_ZONE_CHANGE, record.flags[LogmodeSettings::ZONE] != 0);
    SendMessageW(_item(IDC_LOG_ZONE), CB_SETCURSEL, static_cast<WPARAM>(record.zoneRow), 0);
    _check(IDC_LOG_OVERWRITE, record.flags[LogmodeSettings::APPEND] == 0);
    if (!record.flags[LogmodeSettings::SETTINGS]) record.texts[LogmodeSettings::SETTINGS_FILE] = _taskSettingsFile;
    _set_text(IDC_LOG_SETTINGS_FILE, record.texts[LogmodeSettings::SETTINGS_FILE]);
    _name_zone_rule();
}

LogmodeSettings LogmodeDlg::ReadControls() const {
    LogmodeSettings record;
    record.texts[LogmodeSettings::LOG_FOLDER] = _text(IDC_LOG_FOLDER);
    record.flags[LogmodeSettings::FOLDER] = record.texts[LogmodeSettings::LOG_FOLDER] != _taskProgramFolder;
    record.flags[LogmodeSettings::NAME] = _checked(IDC_LOG_GIVEN_NAME);
    if (record.flags[LogmodeSettings::NAME]) {
        record.texts[LogmodeSettings::LOG_FILE] = _text(IDC_LOG_FILE_NAME);
        record.flags[LogmodeSettings::ZONE] = 0;
    } else {
        record.flags[LogmodeSettings::ZONE] = _checked(IDC_LOG_ZONE_CHANGE);
        const LRESULT row = SendMessageW(_item(IDC_LOG_ZONE), CB_GETCURSEL, 0, 0);
        record.zoneRow = row == CB_ERR ? kDefaultZoneRow : static_cast<int>(row);
    }
    record.flags[LogmodeSettings::APPEND] = !_checked(IDC_LOG_OVERWRITE);
    record.texts[LogmodeSettings::SETTINGS_FILE] = _text(IDC_LOG_SETTINGS_FILE);
    record.flags[LogmodeSettings::SETTINGS] = record.texts[LogmodeSettings::SETTINGS_FILE] != _taskSettingsFile;
    return record;
}

// ---- checks -------------------------------------------------------------------

bool LogmodeDlg::_input_check() {
    const std::wstring folder = _text(IDC_LOG_FOLDER);
    if (!IsFolder(folder)) {
        _refuse(kFolderError, IDC_LOG_FOLDER);
        return false;
    }
    const bool dated = _checked(IDC_LOG_DATE_NAME);
    const std::wstring name = _text(IDC_LOG_FILE_NAME);
    if (!dated && (name.empty() || !VALID::ValueValidator::IsPlainFileName(name.c_str()))) {
        _refuse(kFileNameError, IDC_LOG_FILE_NAME);
        return false;
    }
    const std::wstring full = folder + L"\\" + (dated ? std::wstring(L"YYYY-MM-DD.log") : name);
    if (!VALID::ValueValidator::IsFileName(full.c_str())) {
        _refuse(kLengthError, IDC_LOG_FOLDER);
        return false;
    }
    const std::wstring settings = _text(IDC_LOG_SETTINGS_FILE);
    if (settings.empty() || HoldsQuote(settings) || !PathFileExistsW(settings.c_str())) {
        _refuse(kSettingsMissing, IDC_LOG_SETTINGS_FILE);
        return false;
    }
    const size_t ini = settings.find(L".ini");
    if (ini == std::wstring::npos || ini + 4 != settings.size()) {
        _refuse(kSettingsExtension, IDC_LOG_SETTINGS_FILE);
        return false;
    }
    return true;
}

void LogmodeDlg::_on_kill_focus(int editId, HWND to) {
    if (_suppress || !_hwnd || !_child || !_mdiClient) return;
    if (GetForegroundWindow() != GetAncestor(_child, GA_ROOT)) return;
    if (reinterpret_cast<HWND>(SendMessageW(_mdiClient, WM_MDIGETACTIVE, 0, 0)) != _child) return;
    if (to && to == _item(IDC_LOG_CLOSE)) return;
    for (int exempt : FocusExemptions().at(editId))
        if (to && to == _item(exempt)) return;
    const std::wstring text = _text(editId);
    switch (editId) {
    case IDC_LOG_TASK_NAME:
        if (!IsValidTaskName(text, true)) _refuse(kNameError, editId);
        break;
    case IDC_LOG_FILE_NAME:
        if (!text.empty() && !VALID::ValueValidator::IsPlainFileName(text.c_str())) _refuse(kFileNameError, editId);
        break;
    case IDC_LOG_FOLDER:
        if (!IsFolder(text)) _refuse(kFolderError, editId);
        break;
    case IDC_LOG_SETTINGS_FILE: {
        const size_t ini = text.find(L".ini");
        if (text.empty() || HoldsQuote(text) || !PathFileExistsW(text.c_str()))
            _refuse(kSettingsMissing, editId);
        else if (ini == std::wstring::npos || ini + 4 != text.size())
            _refuse(kSettingsExtension, editId);
        break;
    }
    default:
        break;
    }
}

// ---- actions ------------------------------------------------------------------

void LogmodeDlg::_add_to_task_list(const std::wstring& name) {
    if (_searching) _createdDuringSearch.push_back(name);
    HWND list = _item(IDC_LOG_TASK_LIST);
    LRESULT index = SendMessageW(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(name.c_str()));
    if (index == CB_ERR) index = SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    const int width = DroppedWidth(list);
    if (width > SendMessageW(list, CB_GETDROPPEDWIDTH, 0, 0))
        SendMessageW(list, CB_SETDROPPEDWIDTH, static_cast<WPARAM>(width), 0);
}

void LogmodeDlg::_set_task() {
    const bool previous = _suppress.exchange(true);
    SYSTEM::ScopeExit restore([this, previous] { _suppress = previous; });
    const bool fresh = _checked(IDC_LOG_NEW_TASK);
    std::wstring name;
    if (fresh) {
        name = _text(IDC_LOG_TASK_NAME);
        if (!IsValidTaskName(name, false)) {
            _refuse(kNameError, IDC_LOG_TASK_NAME);
            return;
        }
        TaskManager probe;
        if (probe.QueryTask(false, TaskManager::TaskPath(name))) {
            _refuse(kTaskExists, IDC_LOG_TASK_NAME);
            return;
        }
    } else {
        name = _text(IDC_LOG_TASK_LIST);
        if (name.empty()) return;
    }
    if (!_input_check()) return;
    if (MessageBox(L"タスクスケジューラに設定します。\nよろしいですか？", nullptr, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    const LogmodeSettings record = ReadControls();
    TaskManager manager;
    if (fresh) {
        switch (manager.CreateTask(record, name)) {
        case 0:
            _add_to_task_list(name);
            MessageBox(L"タスクスケジューラのCorvale5フォルダにタスクを作成しました。\r\n"
                       L"実行スケジュールはタスクスケジューラから設定してください。",
                       nullptr, MB_ICONINFORMATION);
            _set_text(IDC_LOG_TASK_NAME, L"");
            break;
        case 1:
            MessageBox(_admin ? kTaskExists : kOtherUsersTask, nullptr, MB_ICONERROR);
            break;
        default:
            MessageBox(L"タスクの作成に失敗しました。", nullptr, MB_ICONERROR);
            break;
        }
    } else if (manager.UpdateTask(record, name)) {
        MessageBox(name + L"を更新しました。", nullptr, MB_ICONINFORMATION);
    } else {
        MessageBox(name + L"の更新に失敗しました。", nullptr, MB_ICONERROR);
    }
}

void LogmodeDlg::_create_shortcut() {
    if (!_confirm(IDC_LOG_SHORTCUT)) return;
    if (!_shortcutChooser)
        _shortcutChooser = std::make_unique<SYSTEM::OpenFileDlg>(
            _hwnd, L"", L"", std::wstring(L"lnkファイル(*.lnk)") + L'\0' + L"*.lnk", _programFolder);
    wchar_t path[1024] = {};
    if (!_shortcutChooser->Show(path, 1024, IDI_LOG_MODE, _text(IDC_LOG_SHORTCUT), OFN_READONLY, _programFolder,
                                true))
        return;
    if (!path[0] || !_input_check()) return;
    const LogmodeSettings record = ReadControls();
    wchar_t program[1024] = {};
    GetModuleFileNameW(nullptr, program, 1024);
    if (SYSTEM::CreateShortcut(path, program, record.BuildArguments()))
        MessageBox(L"ショートカットを作成しました。", nullptr, MB_ICONINFORMATION);
    else
        MessageBox(L"ショートカットの作成に失敗しました。", nullptr, MB_ICONERROR);
}

void LogmodeDlg::_browse_settings() {
    if (!_settingsChooser)
        _settingsChooser = std::make_unique<SYSTEM::OpenFileDlg>(
            _hwnd, L"ini", L"", std::wstring(L"iniファイル(*.ini)") + L'\0' + L"*.ini", _programFolder);
    wchar_t path[1024] = {};
    const std::wstring current = _text(IDC_LOG_SETTINGS_FILE);
    current.copy(path, std::min<size_t>(current.size(), 1023));
    const DWORD flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_ENABLEHOOK | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST |
                        OFN_EXPLORER | OFN_ENABLEINCLUDENOTIFY;
    if (_settingsChooser->Show(path, 1024, IDI_LOG_MODE, _text(IDC_LOG_SETTINGS_LABEL), flags, _programFolder, true))
        _set_text(IDC_LOG_SETTINGS_FILE, path);
}

void LogmodeDlg::_browse_folder() {
    const std::wstring current = _text(IDC_LOG_FOLDER);
    const std::wstring start = IsFolder(current) ? current : _lastFolder;
    BROWSEINFOW info{};
    info.hwndOwner = _hwnd;
    info.lpszTitle = L"ログファイル格納フォルダの選択";
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    info.lpfn = &BrowseCallback;
    info.lParam = reinterpret_cast<LPARAM>(start.c_str());
    const bool previous = _suppress.exchange(true);
    LPITEMIDLIST chosen = SHBrowseForFolderW(&info);
    _suppress = previous;
    if (chosen) {
        wchar_t path[MAX_PATH] = {};
        if (SHGetPathFromIDListW(chosen, path)) {
            _set_text(IDC_LOG_FOLDER, path);
            if (PathIsDirectoryW(path)) _lastFolder = path;
        }
        CoTaskMemFree(chosen);
    }
    HWND edit = _item(IDC_LOG_FOLDER);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    SetFocus(edit);
}

// The Task Scheduler console of the system folder, never one found elsewhere.
void LogmodeDlg::_open_scheduler() {
    const std::wstring console = SYSTEM::SystemDirectoryPath(L"taskschd.msc");
    if (GetFileAttributesW(console.c_str()) == INVALID_FILE_ATTRIBUTES) {
        MessageBox(L"ファイル " + console + L" が見つかりません。", nullptr, MB_ICONERROR);
        return;
    }
    SYSTEM::ShellSlot::Current()->Open(console, L"");
}
