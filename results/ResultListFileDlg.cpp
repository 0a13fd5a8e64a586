#include "results/ResultListFileDlg.h"

#include "foundation/StringUtil.h"
#include "foundation/window/WindowUtil.h"
#include "resources/list_file_ids.h"

namespace {

// Controls of the delimiter kinds, in the order of DelimiterTexts().
constexpr std::array<int, ResultListFileDlgCom::kDelimiterKinds> kLoadDelimiterIds{
    IDC_LOAD_TAB, IDC_LOAD_SEMICOLON, IDC_LOAD_COMMA, IDC_LOAD_SPACE, IDC_LOAD_OTHER};
constexpr std::array<int, ResultListFileDlgCom::kDelimiterKinds> kSaveDelimiterIds{
    IDC_SAVE_TAB, IDC_SAVE_SEMICOLON, IDC_SAVE_COMMA, IDC_SAVE_SPACE, IDC_SAVE_OTHER};
constexpr int kOther = ResultListFileDlgCom::kDelimiterKinds - 1;

const wchar_t* const kNotHalfWidth = L"区切り文字には半角の英数字または記号を入力してください。";
const wchar_t* const kChooseDelimiter = L"区切り文字を選択してください。";
const wchar_t* const kEnterDelimiter = L"区切り文字を入力してください。";
const wchar_t* const kSameAsQuote = L"区切り文字と引用符文字に同じ文字は使用できません。";

}  // namespace

const std::array<const char*, ResultListFileDlgCom::kDelimiterKinds>& ResultListFileDlgCom::DelimiterTexts() {
    static const std::array<const char*, kDelimiterKinds> texts{"\t", ";", ",", " ", ""};
    return texts;
}

const std::array<const char*, 3>& ResultListFileDlgCom::QuoteTexts() {
    static const std::array<const char*, 3> texts{"", "\"", "'"};
    return texts;
}

void ResultListFileDlgCom::_init(const std::array<int, kDelimiterKinds>& ids, int edit, int quoteList) {
    SYSTEM::WindowUtil::CenterWindow(_hwnd, _owner);
    SetWindowTextW(_hwnd, title.c_str());
    for (int i = 0; i < kDelimiterKinds; ++i) _delimiterButtons[i] = std::make_unique<WINDOW::Button>(_hwnd, ids[i]);
    _delimiterButtons[0]->Check();
    _other = std::make_unique<WINDOW::EditBox>(_hwnd, edit);
    _other->LimitText(1);
    _other->Disable();
    _quoteList = GetDlgItem(_hwnd, quoteList);
    SendMessageW(_quoteList, CB_RESETCONTENT, 0, 0);
    SendMessageW(_quoteList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"{なし}"));
    SendMessageW(_quoteList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"\""));
    SendMessageW(_quoteList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"'"));
    SendMessageW(_quoteList, CB_SETCURSEL, 0, 0);
}

void ResultListFileDlgCom::OnInitLoad() {
    _init(kLoadDelimiterIds, IDC_LOAD_OTHER_TEXT, IDC_LOAD_QUOTE);
    _collapse = std::make_unique<WINDOW::Button>(_hwnd, IDC_LOAD_COLLAPSE);
    _collapse->SetCheck(false);
}

void ResultListFileDlgCom::OnInitSave() {
    _init(kSaveDelimiterIds, IDC_SAVE_OTHER_TEXT, IDC_SAVE_QUOTE);
    _collapse.reset();
}

void ResultListFileDlgCom::_error(const wchar_t* text) { MessageBox(text, title.c_str(), MB_ICONERROR); }

// Only one half-width character (space to tilde) may stand in the edit.
void ResultListFileDlgCom::_checkOther() {
    const std::wstring text = _other->GetText();
    if (!text.empty() && text[0] >= 0x20 && text[0] <= 0x7e) return;
    if (text.empty()) return;
    _other->SetText(L"");
    _error(kNotHalfWidth);
}

void ResultListFileDlgCom::_otherClicked() {
    if (_delimiterButtons[kOther]->IsChecked())
        _other->Enable();
    else
        _other->Disable();
}

std::string ResultListFileDlgCom::_quoteChoice() const {
    const LRESULT index = SendMessageW(_quoteList, CB_GETCURSEL, 0, 0);
    return index >= 0 && index < 3 ? QuoteTexts()[static_cast<size_t>(index)] : "";
}

std::vector<std::string> ResultListFileDlgCom::GetLoadDelimiters() const {
    std::vector<std::string> list;
    for (int i = 0; i < kDelimiterKinds; ++i) {
        if (!_delimiterButtons[i]->IsChecked()) continue;
        if (i != kOther) {
            list.push_back(DelimiterTexts()[i]);
            continue;
        }
        const std::string other = STRING::WideToMultiByte(_other->GetText(), CP_ACP);
        if (other.empty()) return {};
        list.push_back(other);
    }
    return list;
}

std::string ResultListFileDlgCom::GetSaveDelimiter() const {
    for (int i = 0; i < kDelimiterKinds; ++i) {
        if (!_delimiterButtons[i]->IsChecked()) continue;
        return i == kOther ? STRING::WideToMultiByte(_other->GetText(), CP_ACP) : std::string(DelimiterTexts()[i]);
    }
    return "";
}

bool ResultListFileDlgCom::OnLoadCommand(WORD id, WORD code) {
    switch (id) {
        case IDC_LOAD_OTHER_TEXT:
            if (code == EN_CHANGE) _checkOther();
            return true;
        case IDC_LOAD_TAB:
        case IDC_LOAD_SEMICOLON:
        case IDC_LOAD_COMMA:
        case IDC_LOAD_SPACE:
        case IDC_LOAD_OTHER:
            if (code == BN_CLICKED) _otherClicked();
            return true;
        case IDC_LOAD_SET: {
            const std::vector<std::string> list = GetLoadDelimiters();
            const std::string chosenQuote = _quoteChoice();
            bool any = false;
            for (const auto& button : _delimiterButtons) any = any || button->IsChecked();
            if (!any) {
                _error(kChooseDelimiter);
                return true;
            }
            if (list.empty()) {
                _error(kEnterDelimiter);
                return true;
            }
            for (const auto& d : list) {
                if (d == chosenQuote) {
                    _error(kSameAsQuote);
                    return true;
                }
            }
            delimiters = list;
            quote = chosenQuote;
            collapse = _collapse && _collapse->IsChecked();
            EndDialog(_hwnd, 1);
            return true;
        }
        case IDC_LOAD_CANCEL:
        case IDCANCEL:
            EndDialog(_hwnd, 2);
            return true;
        default:
            return false;
    }
}

bool ResultListFileDlgCom::OnSaveCommand(WORD id, WORD code) {
    switch (id) {
        case IDC_SAVE_OTHER_TEXT:
            if (code == EN_CHANGE) _checkOther();
            return true;
        case IDC_SAVE_TAB:
        case IDC_SAVE_SEMICOLON:
        case IDC_SAVE_COMMA:
        case IDC_SAVE_SPACE:
        case IDC_SAVE_OTHER:
            if (code == BN_CLICKED) _otherClicked();
            return true;
        case IDC_SAVE_SET: {
            const std::string chosen = GetSaveDelimiter();
            const std::string chosenQuote = _quoteChoice();
            if (chosen.empty()) {
                _error(kEnterDelimiter);
                return true;
            }
            if (chosen == chosenQuote) {
                _error(kSameAsQuote);
                return true;
            }
            delimiter = chosen;
            quote = chosenQuote;
            EndDialog(_hwnd, 1);
            return true;
        }
        case IDC_SAVE_CANCEL:
        case IDCANCEL:
            EndDialog(_hwnd, 2);
            return true;
        default:
            return false;
    }
}

INT_PTR ResultListFileDlgCom::_dispatch(HWND hwnd, UINT message, WPARAM wParam, LPARAM, bool load) {
    _hwnd = hwnd;
    switch (message) {
        case WM_INITDIALOG:
            if (load)
                OnInitLoad();
            else
                OnInitSave();
            return TRUE;
        case WM_COMMAND:
            return load ? OnLoadCommand(LOWORD(wParam), HIWORD(wParam)) : OnSaveCommand(LOWORD(wParam), HIWORD(wParam));
        case WM_CLOSE:
            EndDialog(hwnd, 2);
            return TRUE;
        default:
            return FALSE;
    }
}

// ---- load ----

INT_PTR ResultListLoadDlg::Run(HINSTANCE instance, HWND owner) { return DoModal(instance, IDD_LIST_LOAD_FORMAT, owner); }

RESULTLIST::ResultListOptions ResultListLoadDlg::Options() const {
    RESULTLIST::ResultListOptions options;
    options.delimiters = delimiters;
    options.collapse = collapse;
    options.quote = quote;
    return options;
}

INT_PTR ResultListLoadDlg::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return _dispatch(hwnd, message, wParam, lParam, true);
}

// ---- save ----

INT_PTR ResultListSaveDlg::Run(HINSTANCE instance, HWND owner) { return DoModal(instance, IDD_LIST_SAVE_FORMAT, owner); }

RESULTLIST::ResultListOptions ResultListSaveDlg::Options() const {
    RESULTLIST::ResultListOptions options;
    options.delimiters = {delimiter};
    options.collapse = false;
    options.quote = quote;
    return options;
}

INT_PTR ResultListSaveDlg::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return _dispatch(hwnd, message, wParam, lParam, false);
}
