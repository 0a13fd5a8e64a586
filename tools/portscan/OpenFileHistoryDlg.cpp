#include "tools/portscan/OpenFileHistoryDlg.h"

#include <algorithm>

#include "foundation/ProgramState.h"
#include "foundation/window/BaseMdiChild.h"
#include "foundation/window/WindowUtil.h"
#include "net/ValueValidator.h"
#include "resources/portscan_ids.h"
#include "resources/resource_ids.h"
#include "settings/IniFile.h"

namespace {

constexpr SETTINGKEY::Name kHistoryKey{L"PortScan", L"HostFile"};
constexpr size_t kPathChars = 261;

std::vector<std::wstring> Filtered(const std::vector<std::wstring>& entries) {
    std::vector<std::wstring> kept;
    for (const auto& entry : entries) {
        if (entry.empty() || !VALID::ValueValidator::IsFileName(entry.c_str())) continue;
        if (std::find(kept.begin(), kept.end(), entry) != kept.end()) continue;
        kept.push_back(entry);
    }
    return kept;
}

}  // namespace

OpenFileHistoryDlg::OpenFileHistoryDlg()
    : _chooser(std::make_unique<SYSTEM::OpenFileDlg>(_hwnd, L"txt", L"", L"", SYSTEM::ProgramFolder())) {}

OpenFileHistoryDlg::~OpenFileHistoryDlg() = default;

std::vector<std::wstring> OpenFileHistoryDlg::LoadHistory() {
    IniFile ini;
    ini.section = kHistoryKey.section;
    std::wstring value = ini.ReadString(kHistoryKey.key, L"");
    if (value.size() > kHistorySize * kPathChars) value.resize(kHistorySize * kPathChars);
    std::vector<std::wstring> entries;
    size_t start = 0;
    for (;;) {
        const size_t bar = value.find(L'|', start);
        entries.push_back(value.substr(start, bar == std::wstring::npos ? std::wstring::npos : bar - start));
        if (bar == std::wstring::npos) break;
        start = bar + 1;
    }
    return Filtered(entries);
}

void OpenFileHistoryDlg::_write(const std::vector<std::wstring>& entries) {
    std::wstring value;
    for (size_t i = 0; i < entries.size() && i < kHistorySize; ++i) {
        if (i) value += L"|";
        value += entries[i];
    }
    IniFile ini;
    ini.section = kHistoryKey.section;
    ini.WriteString(kHistoryKey.key, value);
}

void OpenFileHistoryDlg::AddHistory(const std::wstring& path) {
    auto entries = LoadHistory();
    auto found = std::find(entries.begin(), entries.end(), path);
    if (found != entries.end()) entries.erase(found);
    entries.insert(entries.begin(), path);
    _write(Filtered(entries));
}

void OpenFileHistoryDlg::RemoveHistory(const std::wstring& path) {
    auto entries = LoadHistory();
    auto found = std::find(entries.begin(), entries.end(), path);
    if (found != entries.end()) entries.erase(found);
    _write(entries);
}

INT_PTR OpenFileHistoryDlg::Show(HWND owner) {
    _chosen.clear();
    return DoModal(GetModuleHandleW(nullptr), IDD_OPEN_FILE_HISTORY, owner);
}

void OpenFileHistoryDlg::_fill_list() {
    HWND list = GetDlgItem(_hwnd, IDC_OFH_HISTORY);
    while (SendMessageW(list, LB_GETCOUNT, 0, 0) > 0) SendMessageW(list, LB_RESETCONTENT, 0, 0);
    const auto entries = LoadHistory();
    for (size_t i = 0; i < entries.size() && i < kHistorySize; ++i)
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entries[i].c_str()));
}

void OpenFileHistoryDlg::_browse() {
    std::wstring buffer = SYSTEM::GetWindowTextString(GetDlgItem(_hwnd, IDC_OFH_PATH));
    buffer.resize(1024, L'\0');
    if (_chooser->Show(buffer.data(), static_cast<DWORD>(buffer.size()), 0, _title,
                       OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, SYSTEM::ProgramFolder(), true))
        SetDlgItemTextW(_hwnd, IDC_OFH_PATH, buffer.c_str());
}

void OpenFileHistoryDlg::_accept() {
    HWND edit = GetDlgItem(_hwnd, IDC_OFH_PATH);
    const std::wstring path = SYSTEM::GetWindowTextString(edit);
    if (path.empty() || !VALID::ValueValidator::IsFileName(path.c_str())) {
        MessageBox(L"読み込むファイルが未入力であるか\n使用できない文字が含まれています。", nullptr, MB_ICONERROR);
        SetFocus(edit);
        return;
    }
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        RemoveHistory(path);
        _fill_list();
        MessageBox(L"指定したファイルは存在しません。", nullptr, MB_ICONERROR);
        SetFocus(edit);
        return;
    }
    _chosen = path;
    EndDialog(_hwnd, IDOK);
}

INT_PTR OpenFileHistoryDlg::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG: {
        _hwnd = hwnd;
        SetWindowTextW(hwnd, _title.c_str());
        if (HICON icon = SYSTEM::LoadIconImage(IDI_PORT_SCAN, 16, 16, GetModuleHandleW(nullptr)))
            SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
        _fill_list();
        SetFocus(GetDlgItem(hwnd, IDC_OFH_PATH));
        return FALSE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_OFH_ACCEPT:
        case IDOK:
            _accept();
            return TRUE;
        case IDC_OFH_HISTORY:
            if (HIWORD(wParam) == LBN_SELCHANGE) {
                HWND list = GetDlgItem(hwnd, IDC_OFH_HISTORY);
                const LRESULT index = SendMessageW(list, LB_GETCURSEL, 0, 0);
                if (index != LB_ERR) {
                    std::wstring text(static_cast<size_t>(SendMessageW(list, LB_GETTEXTLEN, index, 0)) + 1, L'\0');
                    SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
                    text.resize(wcslen(text.c_str()));
                    SetDlgItemTextW(hwnd, IDC_OFH_PATH, text.c_str());
                }
            }
            return TRUE;
        case IDC_OFH_BROWSE:
            _browse();
            return TRUE;
        case IDC_OFH_CANCEL:
        case IDCANCEL:
            EndDialog(hwnd, IDCANCEL);
            return TRUE;
        default:
            return FALSE;
        }
    case WM_CLOSE:
        EndDialog(hwnd, IDCANCEL);
        return TRUE;
    default:
        return FALSE;
    }
}
