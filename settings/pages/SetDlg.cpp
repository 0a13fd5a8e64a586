#include "settings/pages/SetDlg.h"

#include <shlobj.h>
#include <shlwapi.h>

#include <filesystem>

#include "foundation/ProgramState.h"
#include "foundation/ShellUtil.h"
#include "net/ValueValidator.h"
#include "foundation/window/EnterKey.h"
#include "foundation/window/WindowUtil.h"
#include "resources/settings_ids.h"
#include "settings/CheckIniFile.h"
#include "settings/IniFile.h"
#include "settings/PasswordCipher.h"
#include "settings/SettingKeys.h"

namespace SYSTEM {
namespace {
std::wstring& BrowserSlot() {
    static std::wstring path;
    return path;
}
}  // namespace
void SetBrowserPath(const std::wstring& path) { BrowserSlot() = path.substr(0, 260); }
std::wstring GetBrowserPath() { return BrowserSlot(); }
}  // namespace SYSTEM

namespace {
SetDlg* g_current = nullptr;
constexpr size_t kPathChars = 261;

const std::map<int, std::wstring>& Questions() {
    static const std::map<int, std::wstring> table{
        {IDC_SET_CANCEL, L"キャンセルします。\nよろしいですか？"},
        {IDC_SET_OK, L"設定を保存してその他の設定を終了します。\nよろしいですか？"}};
    return table;
}
const int kCurrentGroup[] = {IDC_SET_CUR_USER_LABEL, IDC_SET_CUR_USER, IDC_SET_CUR_PASS_LABEL, IDC_SET_CUR_PASS};
const int kSpecifiedGroup[] = {IDC_SET_USER_LABEL, IDC_SET_USER, IDC_SET_PASS_LABEL, IDC_SET_PASS};

std::wstring ItemText(HWND dialog, int id) { return SYSTEM::GetWindowTextString(GetDlgItem(dialog, id)); }

// An existing regular file, links followed.
bool IsExistingFile(const std::wstring& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(std::filesystem::path(path), error);
}
}  // namespace

SetDlg* SetDlg::Current() { return g_current; }

SetDlg::SetDlg(std::function<void()> resizeToolbar, int iconId)
    : BaseMdiChild(false), _resizeToolbar(std::move(resizeToolbar)), _iconId(iconId) {
    _fileChooser = std::make_unique<SYSTEM::OpenFileDlg>(_hwnd, L"exe", L"", L"", SYSTEM::ProgramFolder());
    g_current = this;
    _messages.SetHandler(WM_INITDIALOG, &SetDlg::OnInitDialog, this);
    _messages.SetHandler(WM_COMMAND, &SetDlg::OnCommand, this);
}

SetDlg::~SetDlg() {
    _commands.clear();
    if (g_current == this) g_current = nullptr;
}

HWND SetDlg::Open(HWND mdiClient, MdiOwner* owner) {
    return RegistMdiChild(GetModuleHandleW(nullptr), mdiClient, L"IDD_PROGRAM_SETTINGS", L"その他の設定",
                          IDD_PROGRAM_SETTINGS, &SetDlg::DialogProc, _iconId, true, owner);
}

INT_PTR CALLBACK SetDlg::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!g_current) return 0;
    if (message == WM_INITDIALOG) g_current->_hwnd = hwnd;
    if (g_current->_hwnd != hwnd) return 0;
    return g_current->_messages.Invoke(hwnd, message, wParam, lParam);
}

INT_PTR SetDlg::OnInitDialog(HWND hwnd, UINT, WPARAM, LPARAM) {
    std::wstring editor = SYSTEM::GetEditorPath(), browser = SYSTEM::GetBrowserPath();
    SendDlgItemMessageW(hwnd, IDC_SET_EDITOR, EM_LIMITTEXT, kPathChars - 1, 0);
    SendDlgItemMessageW(hwnd, IDC_SET_BROWSER, EM_LIMITTEXT, kPathChars - 1, 0);
    if (!editor.empty()) SetDlgItemTextW(hwnd, IDC_SET_EDITOR, editor.c_str());
    if (!browser.empty()) SetDlgItemTextW(hwnd, IDC_SET_BROWSER, browser.c_str());
    wchar_t user[1024] = {};
    DWORD size = 1024;
    if (GetUserNameW(user, &size)) SetDlgItemTextW(hwnd, IDC_SET_CUR_USER, user);
    _load_account();
    _load_icon_size();

    _commands.clear();
    _commands[IDC_SET_EDITOR_BROWSE] = [this](WORD, HWND) { _choose_program(); };
    _commands[IDC_SET_BROWSER_BROWSE] = [this](WORD, HWND) { _choose_program(); };
    _commands[IDC_SET_OK] = [this](WORD, HWND) { _save_and_close(); };
    _commands[IDC_SET_CURRENT] = [this](WORD, HWND) { _choose_account(false); };
    _commands[IDC_SET_SPECIFIED] = [this](WORD, HWND) { _choose_account(true); };
    _commands[IDC_SET_CANCEL] = [this](WORD, HWND) { _close(); };
    return TRUE;
}

void SetDlg::_load_account() {
    IniFile ini;
    const std::wstring& path = ini.path;
    using namespace SETTINGKEY;
    _numbers[AccountType.key] = static_cast<int>(
        GetPrivateProfileIntW(AccountType.section, AccountType.key, NumberDefault(AccountType), path.c_str()));
    wchar_t buffer[1024] = {};
    for (const Name& name : {UserName, PassWord}) {
        GetPrivateProfileStringW(name.section, name.key, FileDefault(name).c_str(), buffer, 1024, path.c_str());
        _texts[name.key] = buffer;
    }
    if (!SYSTEM::DecryptPassword(_texts[PassWord.key], ini.GetPasswordKey())) {
        _texts[PassWord.key].clear();
        return;
    }
    const bool specified = _numbers[AccountType.key] == 1;
    CheckDlgButton(_hwnd, IDC_SET_CURRENT, BST_UNCHECKED);
    CheckDlgButton(_hwnd, specified ? IDC_SET_SPECIFIED : IDC_SET_CURRENT, BST_CHECKED);
    for (int id : kSpecifiedGroup) EnableWindow(GetDlgItem(_hwnd, id), specified);
    SetDlgItemTextW(_hwnd, IDC_SET_USER, _texts[UserName.key].c_str());
    SetDlgItemTextW(_hwnd, IDC_SET_PASS, _texts[PassWord.key].c_str());
}

void SetDlg::_load_icon_size() {
    IniFile ini;
    using SETTINGKEY::IconSize;
    int size = static_cast<int>(
        GetPrivateProfileIntW(IconSize.section, IconSize.key, SETTINGKEY::NumberDefault(IconSize), ini.path.c_str()));
    for (int id : {IDC_SET_ICON_SMALL, IDC_SET_ICON_MEDIUM, IDC_SET_ICON_LARGE}) CheckDlgButton(_hwnd, id, BST_UNCHECKED);
    if (size < 0 || size > 2) size = 0;
    _numbers[IconSize.key] = size;
    CheckDlgButton(_hwnd, IDC_SET_ICON_SMALL + size * 10, BST_CHECKED);
}

void SetDlg::_choose_account(bool specified) {
    for (int id : kCurrentGroup) EnableWindow(GetDlgItem(_hwnd, id), !specified);
    for (int id : kSpecifiedGroup) EnableWindow(GetDlgItem(_hwnd, id), specified);
}

INT_PTR SetDlg::OnCommand(HWND, UINT, WPARAM wParam, LPARAM lParam) {
    const WORD id = LOWORD(wParam);
    if (SYSTEM::IsEnterKeyDown()) {
        auto question = Questions().find(id);
        if (question != Questions().end()) {
            if (id == IDC_SET_OK && !_check()) return 1;
            if (SYSTEM::CenteredMessageBox(_hwnd, question->second, _title(),
                                           MB_YESNO | MB_ICONQUESTION) != IDYES)
                return 1;
        }
    }
    auto it = _commands.find(id);
    if (it == _commands.end()) return 0;
    _lastCommand = static_cast<DWORD>(wParam);
    auto handler = it->second;
    handler(HIWORD(wParam), reinterpret_cast<HWND>(lParam));
    return 1;
}

std::wstring SetDlg::_title() const {
    std::wstring title = SYSTEM::GetWindowTextString(_child);
    return title.empty() ? L"その他の設定" : title;
}

int SetDlg::_error(const std::wstring& text, int focusId, UINT icon) {
    int answer = SYSTEM::CenteredMessageBox(_hwnd, text, _title(), icon);
    if (focusId) SetFocus(GetDlgItem(_hwnd, focusId));
    return answer;
}

void SetDlg::_choose_program() {
    const WORD id = LOWORD(_lastCommand);
    int edit = 0;
    std::wstring title;
    if (id == IDC_SET_EDITOR_BROWSE) {
        edit = IDC_SET_EDITOR;
        title = L"エディタの選択";
    } else if (id == IDC_SET_BROWSER_BROWSE) {
        edit = IDC_SET_BROWSER;
        title = L"ブラウザの選択";
    } else {
        return;
    }
    wchar_t path[kPathChars] = {};
    std::wstring current = ItemText(_hwnd, edit);
    if (current.size() < kPathChars) wcscpy_s(path, current.c_str());
    std::wstring folder;
    if (!PathFileExistsW(path)) {
        wchar_t programs[MAX_PATH] = {};
        if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, nullptr, 0, programs))) folder = programs;
        path[0] = L'\0';
    }
    if (_fileChooser->Show(path, kPathChars, 331, title, 0x48182c, folder, true)) SetDlgItemTextW(_hwnd, edit, path);
}

bool SetDlg::_check() {
    const std::pair<int, const wchar_t*> programs[] = {{IDC_SET_EDITOR, L"外部エディタ"}, {IDC_SET_BROWSER, L"ブラウザ"}};
    for (const auto& [id, name] : programs) {
        std::wstring path = ItemText(_hwnd, id);
        if (!path.empty() && !IsExistingFile(path)) {
            _error(std::wstring(name) + L" に指定したファイルが存在しません。", id);
            return false;
        }
    }
    if (IsDlgButtonChecked(_hwnd, IDC_SET_SPECIFIED) == BST_CHECKED) {
        std::wstring user = ItemText(_hwnd, IDC_SET_USER);
        if (user.empty() || !VALID::ValueValidator::IsNetBiosName(user.c_str(), user.size())) {
            _error(L"ユーザ名の入力内容に誤りがあります。\n使用できない文字や、文字数(1～20文字)を確認してください。",
                   IDC_SET_USER);
            return false;
        }
        if (ItemText(_hwnd, IDC_SET_PASS).size() > 127) {
            _error(L"パスワードには127文字以下の文字列を入力してください。", IDC_SET_PASS);
            return false;
        }
    }
    return true;
}

bool SetDlg::Save() {
    if (!_check()) return false;
    if (!CheckIniReadOnly()) return false;
    IniFile ini;
    // The password is enciphered before the file is checked (the check may
    // repair it) or written: a failure leaves the settings file as it was.
    const int accountType = IsDlgButtonChecked(_hwnd, IDC_SET_SPECIFIED) == BST_CHECKED ? 1 : 0;
    const std::wstring user = ItemText(_hwnd, IDC_SET_USER);
    std::wstring password = ItemText(_hwnd, IDC_SET_PASS);
    std::wstring stored = password;
    const auto encrypt = CipherSlot::Current();
    bool enciphered = encrypt ? encrypt(stored) : SYSTEM::EncryptPassword(stored, ini.GetPasswordKey());
    if (!enciphered) {
        _error(L"設定の保存に失敗しました。", 0);
        return false;
    }
    std::wstring checkMessage;
    if (!SYSTEM::CheckIniFile(ini, checkMessage)) {
        _error(L"設定の保存に失敗しました。\n" + checkMessage, 0);
        return false;
    }

    ini.section = SETTINGKEY::Editor.section;
    const std::pair<int, const wchar_t*> programs[] = {{IDC_SET_EDITOR, SETTINGKEY::Editor.key},
                                                       {IDC_SET_BROWSER, SETTINGKEY::Browser.key}};
    for (const auto& [id, key] : programs) {
        std::wstring path = ItemText(_hwnd, id);
        ini.WriteString(key, path);
        const bool editor = id == IDC_SET_EDITOR;
        if (path.empty()) path = SYSTEM::GetAssocProgram(editor ? L".txt" : L"http");
        if (editor)
            SYSTEM::SetEditorPath(path);
        else
            SYSTEM::SetBrowserPath(path);
    }

    ini.section = SETTINGKEY::AccountType.section;
    _numbers[SETTINGKEY::AccountType.key] = accountType;
    _texts[SETTINGKEY::UserName.key] = user;
    _texts[SETTINGKEY::PassWord.key] = password;
    ini.WriteInt(SETTINGKEY::AccountType.key, accountType);
    ini.WriteString(SETTINGKEY::PassWord.key, stored);
    ini.WriteString(SETTINGKEY::UserName.key, user);

    int size = 0;
    if (IsDlgButtonChecked(_hwnd, IDC_SET_ICON_MEDIUM) == BST_CHECKED) size = 1;
    if (IsDlgButtonChecked(_hwnd, IDC_SET_ICON_LARGE) == BST_CHECKED) size = 2;
    _numbers[SETTINGKEY::IconSize.key] = size;
    ini.section = SETTINGKEY::IconSize.section;
    ini.WriteInt(SETTINGKEY::IconSize.key, size);

    if (!checkMessage.empty()) _error(checkMessage, 0, MB_ICONINFORMATION);
    return true;
}

void SetDlg::_save_and_close() {
    if (!Save()) return;
    if (CanClose() && _child && _mdiClient) {
        SendMessageW(_mdiClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(_child), 0);
        _child = nullptr;
    }
    if (_resizeToolbar) _resizeToolbar();
}

void SetDlg::_close() { CloseMdiChild(); }
