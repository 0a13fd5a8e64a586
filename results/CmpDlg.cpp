#include "results/CmpDlg.h"

#include <commctrl.h>

#include <algorithm>
#include <cwchar>

#include "foundation/Trace.h"
#include "foundation/window/BaseMdiChild.h"
#include "foundation/window/EnterKey.h"
#include "resources/compare_ids.h"
#include "resources/resource_ids.h"
#include "results/CompareResultList.h"
#include "results/ResultColumns.h"
#include "results/SearchResultList.h"
#include "settings/CheckIniFile.h"
#include "settings/IniFile.h"

namespace {

const std::map<int, std::wstring>& CmpConfirmTexts() {
    static const std::map<int, std::wstring> texts{
        {IDC_CMP_CLOSE, L"比較設定をキャンセルします。\nよろしいですか？"},
        {IDC_CMP_COMPARE, L"比較を開始します。\nよろしいですか？"}};
    return texts;
}

// The window number of a title "検索結果%d" (0 for another title).
int WindowNumber(const std::wstring& title) {
    int number = 0;
    return swscanf(title.c_str(), L"検索結果%d", &number) == 1 ? number : 0;
}

}  // namespace

const std::array<int, 6>& CmpDlg::CompareKeyRadioIds() {
    static const std::array<int, 6> ids{IDC_CMP_KEY_IPV4, IDC_CMP_KEY_IPV6, IDC_CMP_KEY_HOST,
                                        IDC_CMP_KEY_MAC,  IDC_CMP_KEY_NO,   -1};
    return ids;
}

CmpDlg::CmpDlg(Windows windows) : _windows(std::move(windows)) {}

INT_PTR CmpDlg::Run(HINSTANCE instance, HWND owner) { return DoModal(instance, IDD_COMPARE, owner); }

INT_PTR CmpDlg::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    _hwnd = hwnd;
    switch (message) {
    case WM_INITDIALOG: return _onInit();
    case WM_COMMAND:
        _onCommand(wParam, lParam);
        return TRUE;
    case WM_CLOSE:
        if (_confirmByEnter(_lastCommand)) _end(2);
        return TRUE;
    default: return FALSE;
    }
}

BOOL CmpDlg::_onInit() {
    InitCommonControls();
    _commands.clear();
    std::wstring error;
    if (HICON icon = SYSTEM::LoadIconImage(error, IDI_COMPARE, 16, 16, _instance))
        SendMessageW(_hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    if (!error.empty()) CV_TRACE(L"CmpDlg::OnInitDialog", error);
    _source = GetDlgItem(_hwnd, IDC_CMP_SOURCE);
    _destination = GetDlgItem(_hwnd, IDC_CMP_DEST);
    for (int id : {IDC_CMP_COMPARE, IDC_CMP_KEY_IPV4, IDC_CMP_KEY_IPV6, IDC_CMP_KEY_HOST, IDC_CMP_KEY_MAC,
                   IDC_CMP_KEY_NO, IDC_CMP_CLOSE})
        _buttons[id] = std::make_unique<WINDOW::Button>(_hwnd, id);
    _fillWindowLists();
    IniFile ini;
    _key = std::clamp(ini.ReadInt(SETTINGKEY::CompareKey), 0, 4);
    _updateKeyControls();
    // The focus goes to the control after "閉じる" in the tab order; the
    // dialog manager moves it, whichever window has the keyboard.
    SetFocus(GetDlgItem(_hwnd, IDC_CMP_CLOSE));
    SendMessageW(_hwnd, WM_NEXTDLGCTL, 0, FALSE);
    _commands[IDC_CMP_COMPARE] = [this](unsigned short, LPARAM) { _onCompare(); };
    _commands[IDC_CMP_CLOSE] = [this](unsigned short, LPARAM) {
        if (_confirmByEnter(_lastCommand)) _end(2);
    };
    for (int id : CompareKeyRadioIds()) {
        if (id < 0) break;
        _commands[id] = [this](unsigned short, LPARAM) {
            const auto& ids = CompareKeyRadioIds();
            const auto it = std::find(ids.begin(), ids.end(), static_cast<int>(LOWORD(_lastCommand)));
            if (it != ids.end() && *it >= 0) _key = static_cast<int>(it - ids.begin());
        };
    }
    for (int id : {IDC_CMP_SOURCE, IDC_CMP_DEST})
        _commands[id] = [this, id](unsigned short code, LPARAM) {
            if (code == LBN_SELCHANGE) _updateSelection(id);
        };
    return FALSE;
}

void CmpDlg::_onCommand(WPARAM wParam, LPARAM lParam) {
    _lastCommand = wParam;
    const auto it = _commands.find(LOWORD(wParam));
    if (it != _commands.end()) it->second(HIWORD(wParam), lParam);
}

void CmpDlg::_end(INT_PTR result) {
    _modalResult = result;
    EndDialog(_hwnd, result);
}

bool CmpDlg::_confirmByEnter(WPARAM id) {
    if (!SYSTEM::IsEnterKeyDown()) return true;
    const auto it = CmpConfirmTexts().find(static_cast<int>(id));
    if (it == CmpConfirmTexts().end()) return true;
    return SYSTEM::ConfirmOnEnterKey(it->second, _hwnd);
}

void CmpDlg::_fillWindowLists() {
    std::vector<std::wstring> titles = _windows.titles ? _windows.titles() : std::vector<std::wstring>{};
    std::sort(titles.begin(), titles.end(),
              [](const std::wstring& a, const std::wstring& b) { return WindowNumber(a) < WindowNumber(b); });
    for (HWND list : {_source, _destination}) {
        SendMessageW(list, LB_RESETCONTENT, 0, 0);
        for (const auto& title : titles) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(title.c_str()));
    }
}

void CmpDlg::_updateSelection(int changedId) {
    int s = static_cast<int>(SendMessageW(_source, LB_GETCURSEL, 0, 0));
    int d = static_cast<int>(SendMessageW(_destination, LB_GETCURSEL, 0, 0));
    if (s >= 0 && s == d) {
        // The same window twice: the other list lets go.
        if (changedId == IDC_CMP_SOURCE) {
            SendMessageW(_destination, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
            d = -1;
        } else {
            SendMessageW(_source, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
            s = -1;
        }
    }
    _titles.clear();
    _indices.clear();
    const std::pair<HWND, int> chosen[] = {{_source, s}, {_destination, d}};
    for (const auto& [list, index] : chosen) {
        if (index < 0) break;
        const int length = static_cast<int>(SendMessageW(list, LB_GETTEXTLEN, index, 0));
        std::wstring text(length > 0 ? length : 0, L'\0');
        if (length > 0) {
            std::vector<wchar_t> buffer(length + 1);
            SendMessageW(list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(buffer.data()));
            text = buffer.data();
        }
        _titles.push_back(text);
        _indices.push_back(index);
    }
    _updateKeyControls();
}

bool CmpDlg::_checkCommonKeys(std::array<bool, 5>& flags) {
    SetDlgItemTextW(_hwnd, IDC_CMP_MESSAGE, L"");
    flags.fill(false);
    _route = false;
    if (_titles.size() != 2 || !_windows.find) return false;
    RESULTLIST::ResultWindow* windows[2] = {_windows.find(_titles[0]), _windows.find(_titles[1])};
    if (!windows[0] || !windows[1] || !windows[0]->List() || !windows[1]->List()) return false;
    RESULTLIST::SearchResultList* lists[2] = {windows[0]->List(), windows[1]->List()};
    const bool route0 = lists[0]->mode == RESULTLIST::FIND_ROUTE, route1 = lists[1]->mode == RESULTLIST::FIND_ROUTE;
    if (route0 != route1) {
        SetDlgItemTextW(_hwnd, IDC_CMP_MESSAGE, L"選択中の検索結果画面は\n検索種別が異なっています。");
        return false;
    }
    // A list whose store cannot be asked offers no key; the window goes on.
    auto holds = [](RESULTLIST::SearchResultList* list, int column) {
        try {
            return !list->IsColumnEmpty(column);
        } catch (RESULTLIST::AppErrorCode) {
            CV_TRACE(L"CmpDlg::CheckCommonKeys", L"IsColumnEmpty failed");
            return false;
        }
    };
    if (route0) {
        _route = true;
        if (lists[0]->ipType == lists[1]->ipType) {
            if (lists[0]->ipType == RESULTLIST::IPTYPE_V4) flags[0] = true;
            if (lists[0]->ipType == RESULTLIST::IPTYPE_V6) flags[1] = true;
        }
        flags[2] = holds(lists[0], RESULTLIST::ROUTE_NET) && holds(lists[1], RESULTLIST::ROUTE_NET);
        flags[4] = true;
        return true;
    }
    for (int key = 0; key < 4; ++key) {
        const int column = RESULTLIST::CompareResultList::KeyToDisplayColumn(key, false);
        flags[key] = holds(lists[0], column) && holds(lists[1], column);
    }
    if (std::none_of(flags.begin(), flags.end(), [](bool f) { return f; })) {
        SetDlgItemTextW(_hwnd, IDC_CMP_MESSAGE, L"選択中の検索結果画面には\r\n共通のキー項目がありません。");
        return false;
    }
    return true;
}

void CmpDlg::_updateKeyControls() {
    std::array<bool, 5> flags{};
    EnableWindow(GetDlgItem(_hwnd, IDC_CMP_COMPARE), _checkCommonKeys(flags) ? TRUE : FALSE);
    const auto& ids = CompareKeyRadioIds();
    for (int key = 0; key < 5; ++key) EnableWindow(GetDlgItem(_hwnd, ids[key]), flags[key] ? TRUE : FALSE);
    if (flags[_key]) {
        _buttons[ids[_key]]->SetCheck(true);
        return;
    }
    _buttons[ids[_key]]->SetCheck(false);
    for (int key = 0; key < 5; ++key) {
        if (!flags[key]) continue;
        _buttons[ids[key]]->SetCheck(true);
        _key = key;
        break;
    }
}

void CmpDlg::_onCompare() {
    if (!_confirmByEnter(_lastCommand)) return;
    IniFile ini;
    ini.section = L"Corvale";
    // A settings file that cannot be written or is broken is reported;
    // the dialog stays open and the program goes on.
    std::wstring message;
    const DWORD attributes = GetFileAttributesW(ini.path.c_str());
    bool usable;
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
        message = SYSTEM::IniResultMessage(IniFile::READ_ONLY);
        usable = false;
    } else {
        usable = SYSTEM::CheckIniFile(ini, message);
    }
    if (!usable || !ini.WriteInt(SETTINGKEY::CompareKey.key, _key)) {
        if (usable) message = SYSTEM::IniResultMessage(IniFile::FAILED);
        MessageBox(L"設定の保存に失敗しました。\n" + message, nullptr, MB_ICONERROR);
        return;
    }
    _keys.clear();
    _keys.push_back(_key);
    for (int key = 0; key < 5; ++key)
        if (key != _key) _keys.push_back(key);
    if (!message.empty()) MessageBox(message, nullptr, MB_ICONINFORMATION);
    _end(1);
}
