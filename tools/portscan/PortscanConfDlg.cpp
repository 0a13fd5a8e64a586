#include "tools/portscan/PortscanConfDlg.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <set>

#include "foundation/ProgramState.h"
#include "foundation/ScopeExit.h"
#include "foundation/Synchronization.h"
#include "foundation/Trace.h"
#include "foundation/window/EnterKey.h"
#include "foundation/window/ListView.h"
#include "foundation/window/WindowUtil.h"
#include "net/HostResolver.h"
#include "net/IPAddrConverter.h"
#include "net/ValueValidator.h"
#include "resources/portscan_ids.h"
#include "resources/resource_ids.h"
#include "settings/CheckIniFile.h"
#include "settings/IniFile.h"
#include "tools/portscan/HostListFile.h"
#include "tools/portscan/OpenFileHistoryDlg.h"
#include "tools/portscan/PortList.h"
#include "tools/portscan/ServicesList.h"

namespace {

PortscanConfDlg* g_conf = nullptr;

constexpr wchar_t kSection[] = L"PortScan";
constexpr wchar_t kResolving[] = L"<名前解決中>";
constexpr wchar_t kTooManyPorts[] = L"最大ポート数は10です。";
constexpr DWORD kResolveTimeoutMs = 3000;
// A name found for an address (lParam: the pair), sent by the resolver.
constexpr UINT kNameFound = WM_APP + 70;

struct NumberField {
    int edit;
    int label;
    const wchar_t* key;
    const wchar_t* text;
    int defaultValue;
    int min;
    int max;
};
const NumberField kNumbers[] = {
    {IDC_PSS_TIMEOUT, IDC_PSS_TIMEOUT_LABEL, L"TimeOut", L"タイムアウト", 1000, 1, 3000},
    {IDC_PSS_THREAD, IDC_PSS_THREAD_LABEL, L"Thread", L"スレッド数", 100, 1, 1000},
    {IDC_PSS_INTERVAL, IDC_PSS_INTERVAL_LABEL, L"Interval", L"調査間隔", 10, 1, 1000},
};
struct FlagField {
    int control;
    const wchar_t* key;
    int defaultValue;
};
const FlagField kFlags[] = {{IDC_PSS_TCP, L"TCP", 1},
                            {IDC_PSS_UDP, L"UDP", 0},
                            {IDC_PSS_DISP, L"Disp", 1},
                            {IDC_PSS_PORT_TYPED, L"PortType", 1},
                            {IDC_PSS_RESOLVE, L"Resolve2", 0}};
// Controls that are greyed while names are being resolved.
const int kBusyControls[] = {IDC_PSS_RESOLVE, IDC_PSS_SAVE,  IDC_PSS_LOAD,  IDC_PSS_ADD,
                             IDC_PSS_CLEAR_PORTS, IDC_PSS_START, IDC_PSS_CANCEL};

const std::map<int, std::wstring>& Questions() {
    static const std::map<int, std::wstring> table = {
        {IDC_PSS_CANCEL, L"キャンセルします。よろしいですか？"},
        {IDCANCEL, L"キャンセルします。よろしいですか？"},
        {IDC_PSS_START, L"ポートスキャンを開始します。\nよろしいですか？"},
        {IDC_PSS_DELETE, L"選択したホストを調査対象から削除します。\nよろしいですか？"},
        {IDC_PSS_CLEAR_PORTS, L"選択中のポート番号を全て解除します。\nよろしいですか？"},
    };
    return table;
}

LPARAM ItemParam(HWND list, int item) {
    LVITEMW lv{};
    lv.mask = LVIF_PARAM;
    lv.iItem = item;
    SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&lv));
    return lv.lParam;
}

void SetItemParam(HWND list, int item, LPARAM param) {
    LVITEMW lv{};
    lv.mask = LVIF_PARAM;
    lv.iItem = item;
    lv.lParam = param;
    SendMessageW(list, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&lv));
}

int RowCount(HWND list) { return static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)); }

int FindRow(HWND list, const std::wstring& text) {
    LVFINDINFOW find{};
    find.flags = LVFI_STRING;
    find.psz = text.c_str();
    return static_cast<int>(SendMessageW(list, LVM_FINDITEMW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)));
}

}  // namespace

PortscanConfDlg* PortscanConfDlg::Current() { return g_conf; }

PortscanConfDlg::PortscanConfDlg() : BaseMdiChild(false), _scan(std::make_unique<PortscanDlg>()) {
    g_conf = this;
    _firstFocusId = IDC_PSS_IPV4;
    _saveDialog = std::make_unique<SYSTEM::OpenFileDlg>(_hwnd, L"txt", L"HostList.txt", L"", SYSTEM::ProgramFolder());
    _messages.SetHandler(WM_INITDIALOG, &PortscanConfDlg::_on_init, this);
    _messages.SetHandler(WM_COMMAND, &PortscanConfDlg::_on_command, this);
    _messages.SetHandler(WM_NOTIFY, &PortscanConfDlg::_on_notify, this);
    _messages.SetHandler(WM_DESTROY, &PortscanConfDlg::_on_destroy, this);
    _messages.SetHandler(kNameFound, [this](HWND, UINT, WPARAM, LPARAM lParam) -> INT_PTR {
        const auto& found = *reinterpret_cast<const std::pair<std::wstring, std::wstring>*>(lParam);
        const int row = FindRow(_hosts, found.first);
        if (row >= 0) {
            WINDOW::SetListCellText(_hosts, row, 1, found.second);
            SetItemParam(_hosts, row, found.second.empty() ? 0 : 1);
        }
        return TRUE;
    });
    _scan->SetHostListSource([this](std::vector<std::wstring>& addresses, std::vector<std::wstring>& names) {
        if (!_hosts || !IsWindow(_hosts)) return false;
        addresses = _column(0);
        names = _column(1);
        return true;
    });
}

PortscanConfDlg::~PortscanConfDlg() {
    StopAll();
    _scan.reset();
    if (g_conf == this) g_conf = nullptr;
}

INT_PTR CALLBACK PortscanConfDlg::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!g_conf) return FALSE;
    if (message == WM_INITDIALOG) g_conf->_hwnd = hwnd;
    if (g_conf->_hwnd != hwnd) return FALSE;
    return g_conf->_messages.Invoke(hwnd, message, wParam, lParam);
}

LRESULT PortscanConfDlg::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE) _focusCheck = false;
    const LRESULT result = BaseMdiChild::WindowProc(hwnd, message, wParam, lParam);
    if (message == WM_CLOSE) _focusCheck = true;
    return result;
}

void PortscanConfDlg::StopAll() {
    if (_scan) _scan->StopScan();
    _stopResolving = true;
    if (_resolver.joinable()) {
        // The resolver's reports are sent to this thread: they are taken
        // while waiting for its end.
        SYSTEM::WaitServingSentMessages(_resolverEnded.get());
        _resolver.join();
    }
    _stopResolving = false;
}

int PortscanConfDlg::_box(const std::wstring& text, UINT type, const wchar_t* caption) {
    return MessageBox(text, caption, type);
}

std::wstring PortscanConfDlg::_text(int id) const { return SYSTEM::GetWindowTextString(GetDlgItem(_hwnd, id)); }

bool PortscanConfDlg::_checked(int id) const { return IsDlgButtonChecked(_hwnd, id) == BST_CHECKED; }

std::vector<std::wstring> PortscanConfDlg::_column(int column) const {
    std::vector<std::wstring> texts;
    const int rows = RowCount(_hosts);
    for (int i = 0; i < rows; ++i) texts.push_back(WINDOW::ListCellText(_hosts, i, column));
    return texts;
}

// ---- creation and settings --------------------------------------------------------

INT_PTR PortscanConfDlg::_on_init(HWND hwnd, UINT, WPARAM, LPARAM) {
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_LISTVIEW_CLASSES | ICC_INTERNET_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&icc);
    _focusCheck = true;
    _hosts = GetDlgItem(hwnd, IDC_PSS_HOSTS);
    const DWORD styles = LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP | LVS_EX_LABELTIP;
    SendMessageW(_hosts, LVM_SETEXTENDEDLISTVIEWSTYLE, styles, styles);
    const std::pair<const wchar_t*, int> columns[] = {{L"IP アドレス", 100}, {L"ホスト名", 162}};
    for (int i = 0; i < 2; ++i) {
        LVCOLUMNW column{};
        column.mask = LVCF_FMT | LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        column.fmt = LVCFMT_LEFT;
        column.cx = columns[i].second;
        column.pszText = const_cast<wchar_t*>(columns[i].first);
        column.iSubItem = i;
        SendMessageW(_hosts, LVM_INSERTCOLUMNW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
    }
    SetWindowSubclass(GetDlgItem(hwnd, IDC_PSS_PORTS), &PortscanConfDlg::_ports_edit_proc, 1,
                      reinterpret_cast<DWORD_PTR>(this));
    CheckRadioButton(hwnd, IDC_PSS_FAMILY_V4, IDC_PSS_FAMILY_V6, IDC_PSS_FAMILY_V4);
    _family_changed();
    for (const auto& number : kNumbers) SendDlgItemMessageW(hwnd, number.edit, EM_LIMITTEXT, 4, 0);
    SendDlgItemMessageW(hwnd, IDC_PSS_IPV6, EM_LIMITTEXT, 64, 0);

    HWND services = GetDlgItem(hwnd, IDC_PSS_SERVICES);
    RECT client{};
    GetClientRect(services, &client);
    int extent = 0;
    for (const auto& line : PORTSCAN::ServicesList::Read(PORTSCAN::ServicesList::DefaultPath())) {
        int port = -1;
        if (!PORTSCAN::ServicesList::PortOfLine(line, port)) port = -1;
        const LRESULT index = SendMessageW(services, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
        if (index < 0) continue;
        SendMessageW(services, LB_SETITEMDATA, static_cast<WPARAM>(index), port);
        extent = std::max(extent, static_cast<int>(line.size() * 11 - client.right));
        SendMessageW(services, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(std::max(0, extent)), 0);
    }
    _read_settings();
    _port_mode();
    PostMessageW(hwnd, WM_COMMAND, IDC_PSS_RESOLVE_ALL, 0);
    return TRUE;
}

void PortscanConfDlg::_read_settings() {
    IniFile ini;
    ini.section = kSection;
    for (const auto& number : kNumbers) {
        wchar_t text[32];
        swprintf_s(text, L"%d", ini.ReadInt(number.key, number.defaultValue));
        if (!VALID::ValueValidator::ValidateByType(0, text, 32, number.max, number.min))
            swprintf_s(text, L"%d", number.defaultValue);
        SetDlgItemTextW(_hwnd, number.edit, text);
    }
    std::wstring range = ini.ReadString(L"PortRange", L"");
    if (range.size() > 1024) range.resize(1024);
    std::vector<int> ports;
    if (!range.empty() && ParsePortRange(range, ports) == PORTLIST_OK) {
        _show_ports(ports, 2);
        SendDlgItemMessageW(_hwnd, IDC_PSS_SERVICES, LB_SETTOPINDEX, 0, 0);
        std::sort(ports.begin(), ports.end());
        ports.erase(std::unique(ports.begin(), ports.end()), ports.end());
        _ports = ports;
    }
    for (const auto& flag : kFlags)
        CheckDlgButton(_hwnd, flag.control, ini.ReadInt(flag.key, flag.defaultValue) != 0 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(_hwnd, IDC_PSS_PORT_LISTED, _checked(IDC_PSS_PORT_TYPED) ? BST_UNCHECKED : BST_CHECKED);

    SendMessageW(_hosts, WM_SETREDRAW, FALSE, 0);
    SendMessageW(_hosts, LVM_DELETEALLITEMS, 0, 0);
    const std::wstring hosts = ini.ReadString(L"IPAddress", L"");
    size_t start = 0;
    while (start <= hosts.size()) {
        const size_t comma = std::min(hosts.find(L',', start), hosts.size());
        std::wstring piece = hosts.substr(start, comma - start);
        if (!piece.empty()) AddHost(piece, PORTSCAN::ADD_HOST_ANY, false);
        start = comma + 1;
    }
    SendMessageW(_hosts, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(_hosts, nullptr, TRUE);
    if (const int rows = RowCount(_hosts)) SendMessageW(_hosts, LVM_ENSUREVISIBLE, static_cast<WPARAM>(rows - 1), FALSE);
}

bool PortscanConfDlg::_save_settings(std::wstring& message) {
    (void)message;
    IniFile ini;
    ini.section = kSection;
    std::wstring hosts;
    for (const auto& address : _column(0)) hosts += (hosts.empty() ? L"" : L",") + address;
    bool ok = ini.WriteString(L"IPAddress", hosts) != 0;
    for (const auto& number : kNumbers) ok = ini.WriteInt(number.key, _wtoi(_text(number.edit).c_str())) != 0 && ok;
    ok = ini.WriteString(L"PortRange", _text(IDC_PSS_PORTS)) != 0 && ok;
    for (const auto& flag : kFlags) ok = ini.WriteInt(flag.key, _checked(flag.control) ? 1 : 0) != 0 && ok;
    return ok;
}

// ---- commands -------------------------------------------------------------------

bool PortscanConfDlg::_confirm(int id) {
    if (!SYSTEM::IsEnterKeyDown()) return true;
    auto question = Questions().find(id);
    if (question == Questions().end()) return true;
    return _box(question->second, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

INT_PTR PortscanConfDlg::_on_command(HWND hwnd, UINT, WPARAM wParam, LPARAM) {
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    switch (id) {
    case IDC_PSS_IPV4:
    case IDC_PSS_IPV6:
        if (code == EN_SETFOCUS) {
            SendMessageW(hwnd, DM_SETDEFID, 0, 0);
            SendMessageW(hwnd, DM_SETDEFID, IDC_PSS_ADD, 0);
        } else if (code == EN_KILLFOCUS) {
            SendMessageW(hwnd, DM_SETDEFID, 0, 0);
            SendMessageW(hwnd, DM_SETDEFID, IDC_PSS_START, 0);
        }
        return TRUE;
    case IDC_PSS_FAMILY_V4:
    case IDC_PSS_FAMILY_V6: _family_changed(); return TRUE;
    case IDC_PSS_TIMEOUT:
    case IDC_PSS_THREAD:
    case IDC_PSS_INTERVAL:
        if (code == EN_KILLFOCUS && _focusCheck && GetForegroundWindow() == GetAncestor(hwnd, GA_ROOT) &&
            reinterpret_cast<HWND>(SendMessageW(_mdiClient, WM_MDIGETACTIVE, 0, 0)) == _child &&
            GetFocus() != GetDlgItem(hwnd, IDC_PSS_CANCEL))
            _check_number(id, true);
        return TRUE;
    case IDC_PSS_RESOLVE: PostMessageW(hwnd, WM_COMMAND, IDC_PSS_RESOLVE_ALL, 0); return TRUE;
    case IDC_PSS_RESOLVE_ALL: ResolveNames(-1); return TRUE;
    case IDC_PSS_RESOLVE_DONE: _resolve_done(); return TRUE;
    case IDC_PSS_PORT_TYPED:
    case IDC_PSS_PORT_LISTED: _port_mode(); return TRUE;
    case IDC_PSS_SERVICES:
        if (code == LBN_SELCHANGE) _selection_changed();
        return TRUE;
    case IDC_PSS_CLEAR_PORTS: _clear_ports(); return TRUE;
    case IDC_PSS_SAVE: SaveHostList(); return TRUE;
    case IDC_PSS_LOAD: LoadHostList(); return TRUE;
    case IDC_PSS_DELETE:
        if (_confirm(id)) _delete_hosts();
        return TRUE;
    case IDC_PSS_ADD: AddEnteredHost(); return TRUE;
    case IDC_PSS_START: Start(); return TRUE;
    case IDC_PSS_CANCEL:
    case IDCANCEL:
        _focusCheck = false;
        if (_confirm(id)) _close();
        _focusCheck = true;
        return TRUE;
    default: return FALSE;
    }
}

INT_PTR PortscanConfDlg::_on_notify(HWND hwnd, UINT, WPARAM, LPARAM lParam) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header->hwndFrom == _hosts)
        EnableWindow(GetDlgItem(hwnd, IDC_PSS_DELETE),
                     !_resolving && SendMessageW(_hosts, LVM_GETSELECTEDCOUNT, 0, 0) > 0);
    return FALSE;
}

INT_PTR PortscanConfDlg::_on_destroy(HWND, UINT, WPARAM, LPARAM) {
    StopAll();
    if (_scan && _scan->GetMdiChildHandle() && _scan->CanClose()) _scan->CloseMdiChild();
    return FALSE;
}

void PortscanConfDlg::_close() {
    if (_scan && _scan->GetMdiChildHandle() && _scan->CanClose()) _scan->CloseMdiChild();
    if (!CanClose()) return;
    if (_mdiClient && _child) SendMessageW(_mdiClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(_child), 0);
    _child = nullptr;
}

void PortscanConfDlg::_family_changed() {
    const bool v4 = _checked(IDC_PSS_FAMILY_V4);
    ShowWindow(GetDlgItem(_hwnd, IDC_PSS_IPV4), v4 ? SW_SHOW : SW_HIDE);
    ShowWindow(GetDlgItem(_hwnd, IDC_PSS_IPV6), v4 ? SW_HIDE : SW_SHOW);
}

void PortscanConfDlg::_port_mode() {
    const bool typed = _checked(IDC_PSS_PORT_TYPED);
    CheckDlgButton(_hwnd, IDC_PSS_PORT_LISTED, typed ? BST_UNCHECKED : BST_CHECKED);
    EnableWindow(GetDlgItem(_hwnd, IDC_PSS_PORTS), typed);
    EnableWindow(GetDlgItem(_hwnd, IDC_PSS_CLEAR_PORTS), !typed && !_resolving);
    EnableWindow(GetDlgItem(_hwnd, IDC_PSS_SERVICES), !typed);
}

// ---- hosts ------------------------------------------------------------------------

int PortscanConfDlg::AddHost(std::wstring& text, int mode, bool ask) {
    const int checked = PORTSCAN::HostListFile::CheckAddress(text, mode);
    if (checked != PORTSCAN::ADD_HOST_OK) return checked;
    if (ask && RowCount(_hosts) > 0) {
        if (_box(L"調査するホストを削除して読み込みますか？", MB_YESNO | MB_ICONQUESTION) != IDYES)
            return PORTSCAN::ADD_HOST_DECLINED;
        SendMessageW(_hosts, LVM_DELETEALLITEMS, 0, 0);
    }
    const int rows = RowCount(_hosts);
    if (rows >= static_cast<int>(PORTSCAN::kMaxHosts)) return PORTSCAN::ADD_HOST_FULL;
    if (FindRow(_hosts, text) >= 0) return PORTSCAN::ADD_HOST_LISTED;
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = rows;
    item.pszText = text.data();
    item.lParam = 0;
    return SendMessageW(_hosts, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)) < 0 ? PORTSCAN::ADD_HOST_FAILED
                                                                                         : PORTSCAN::ADD_HOST_OK;
}

void PortscanConfDlg::_fit_first_column() {
    SendMessageW(_hosts, LVM_SETCOLUMNWIDTH, 0, LVSCW_AUTOSIZE);
    if (SendMessageW(_hosts, LVM_GETCOLUMNWIDTH, 0, 0) < 100) SendMessageW(_hosts, LVM_SETCOLUMNWIDTH, 0, 100);
}

void PortscanConfDlg::AddEnteredHost() {
    const bool v4 = _checked(IDC_PSS_FAMILY_V4);
    HWND entry = GetDlgItem(_hwnd, v4 ? IDC_PSS_IPV4 : IDC_PSS_IPV6);
    std::wstring text;
    if (!v4 || !SendMessageW(entry, IPM_ISBLANK, 0, 0)) text = SYSTEM::GetWindowTextString(entry).substr(0, 64);
    const int code = AddHost(text, v4 ? PORTSCAN::ADD_HOST_IPV4 : PORTSCAN::ADD_HOST_IPV6, false);
    auto focusEntry = [entry] {
        SendMessageW(entry, EM_SETSEL, 0, -1);
        SetFocus(entry);
    };
    switch (code) {
    case PORTSCAN::ADD_HOST_OK:
    case PORTSCAN::ADD_HOST_LISTED:
        if (v4) SendMessageW(entry, IPM_CLEARADDRESS, 0, 0);
        else SetWindowTextW(entry, L"");
        focusEntry();
        if (code == PORTSCAN::ADD_HOST_OK) {
            _fit_first_column();
            const int last = RowCount(_hosts) - 1;
            SendMessageW(_hosts, LVM_ENSUREVISIBLE, static_cast<WPARAM>(last), FALSE);
            ResolveNames(last);
        }
        break;
    case PORTSCAN::ADD_HOST_NOT_ADDR:
        _box(L"調査するホストには正しいIPアドレス形式を入力してください。", MB_ICONERROR);
        focusEntry();
        break;
    case PORTSCAN::ADD_HOST_FULL:
        _box(L"調査するホストに256以上のホストを登録できません。", MB_ICONERROR);
        focusEntry();
        break;
    default: break;
    }
}

void PortscanConfDlg::_delete_hosts() {
    bool deleted = false;
    for (int row = static_cast<int>(SendMessageW(_hosts, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
         row >= 0; row = static_cast<int>(SendMessageW(_hosts, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED)))
        deleted = SendMessageW(_hosts, LVM_DELETEITEM, static_cast<WPARAM>(row), 0) != 0;
    if (deleted) _fit_first_column();
    EnableWindow(GetDlgItem(_hwnd, IDC_PSS_DELETE), SendMessageW(_hosts, LVM_GETSELECTEDCOUNT, 0, 0) > 0);
}

void PortscanConfDlg::SaveHostList() {
    if (RowCount(_hosts) == 0) {
        _box(L"保存するホストがありません。", MB_ICONWARNING);
        return;
    }
    std::wstring path = _hostFile;
    path.resize(MAX_PATH + 1, L'\0');
    if (!_saveDialog->Show(path.data(), MAX_PATH + 1, IDI_PORT_SCAN, L"調査するホストの保存",
                           OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY, SYSTEM::ProgramFolder(), false))
        return;
    path.resize(wcslen(path.c_str()));
    _hostFile = path;
    if (!PORTSCAN::HostListFile::Write(path, _column(0))) {
        _box(L"ファイルのオープンに失敗しました。", MB_ICONERROR);
        return;
    }
    if (!CheckIniReadOnly()) return;
    IniFile ini;
    std::wstring message;
    if (!SYSTEM::CheckIniFile(ini, message)) {
        _box(L"設定の保存に失敗しました。\n" + message, MB_ICONERROR);
        return;
    }
    OpenFileHistoryDlg::AddHistory(path);
    _box(L"調査するホストを保存しました。" + (message.empty() ? std::wstring() : L"\n" + message), MB_ICONINFORMATION);
}

void PortscanConfDlg::LoadHostList() {
    OpenFileHistoryDlg chooser;
    if (chooser.Show(_hwnd) != IDOK) return;
    _hostFile = chooser.ChosenFile();
    std::vector<std::wstring> hosts;
    if (!PORTSCAN::HostListFile::Read(_hostFile, hosts)) {
        _box(L"ファイルのオープンに失敗しました。", MB_ICONERROR);
        return;
    }
    int counted = 0;
    bool asked = false;
    SYSTEM::ScopeExit redraw([this] {
        SendMessageW(_hosts, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(_hosts, nullptr, TRUE);
    });
    for (auto& host : hosts) {
        const int code = AddHost(host, PORTSCAN::ADD_HOST_ANY, !asked);
        if (code == PORTSCAN::ADD_HOST_DECLINED) return;
        if (code != PORTSCAN::ADD_HOST_NOT_ADDR && code != PORTSCAN::ADD_HOST_FAILED) asked = true;
        if (code == PORTSCAN::ADD_HOST_OK || code == PORTSCAN::ADD_HOST_LISTED) {
            if (counted++ == 0) SendMessageW(_hosts, WM_SETREDRAW, FALSE, 0);
        }
    }
    redraw.Execute();
    if (counted == 0) {
        _box(L"有効なホストがありませんでした。", MB_ICONINFORMATION, L"Corvale5");
        return;
    }
    OpenFileHistoryDlg::AddHistory(_hostFile);
    _fit_first_column();
    SendMessageW(_hosts, LVM_ENSUREVISIBLE, static_cast<WPARAM>(RowCount(_hosts) - 1), FALSE);
    ResolveNames(-1);
    _box(L"調査するホストを読み込みました。", MB_ICONINFORMATION, L"Corvale5");
}

// ---- name resolution --------------------------------------------------------------

void PortscanConfDlg::ResolveNames(int row) {
    if (!_checked(IDC_PSS_RESOLVE) || RowCount(_hosts) == 0 || _resolving || _resolver.joinable() || !_resolverEnded)
        return;
    const int first = row < 0 ? 0 : row;
    const int last = row < 0 ? RowCount(_hosts) - 1 : row;
    std::vector<std::pair<std::wstring, std::wstring>> requests;  // address, query name
    for (int i = first; i <= last; ++i) {
        if (ItemParam(_hosts, i) != 0) continue;
        const std::wstring address = WINDOW::ListCellText(_hosts, i, 0);
        IP::IPAddr parsed(address, IP::PAD_NONE);
        if (!parsed.IsValid()) continue;
        WINDOW::SetListCellText(_hosts, i, 1, kResolving);
        requests.emplace_back(address, parsed.GetFamily() == AF_INET ? IP::MakeInAddrArpaName(parsed.GetIPv4())
                                                                      : IP::MakeIp6ArpaName(parsed.GetIPv6()));
    }
    if (requests.empty()) return;
    _resolving = true;
    _set_ready(false);
    ResetEvent(_resolverEnded.get());
    HWND dialog = _hwnd;
    try {
        _resolver = std::thread([this, dialog, requests] {
            try {
                IP::HostResolver resolver(kResolveTimeoutMs, [dialog](const std::wstring& address, const std::wstring& name) {
                    std::pair<std::wstring, std::wstring> found{address, name};
                    if (IsWindow(dialog)) SendMessageW(dialog, kNameFound, 0, reinterpret_cast<LPARAM>(&found));
                });
                for (const auto& request : requests) {
                    if (_stopResolving) break;
                    resolver.Request(request.first, request.second);
                }
                resolver.WaitAll();
            } catch (const std::exception&) {
                CV_TRACE(L"PortscanConfDlg::ResolveNames", L"名前解決を開始できませんでした。");
            }
            _resolving = false;
            if (IsWindow(dialog)) PostMessageW(dialog, WM_COMMAND, IDC_PSS_RESOLVE_DONE, 0);
            SetEvent(_resolverEnded.get());
        });
    } catch (const std::exception&) {
        _resolving = false;
        _set_ready(true);
    }
}

void PortscanConfDlg::_resolve_done() {
    if (_resolver.joinable()) _resolver.join();
    _set_ready(true);
}

void PortscanConfDlg::_set_ready(bool ready) {
    SetClassLongPtrW(_child ? _child : _hwnd, GCLP_HCURSOR,
                     reinterpret_cast<LONG_PTR>(LoadCursorW(nullptr, ready ? IDC_ARROW : IDC_WAIT)));
    SetCursor(LoadCursorW(nullptr, ready ? IDC_ARROW : IDC_WAIT));
    EnableOtherWindows(ready);
    if (_owner) _owner->UpdateToolbar(ready);
    for (int id : kBusyControls) EnableWindow(GetDlgItem(_hwnd, id), ready);
    if (ready) _port_mode();
    EnableWindow(GetDlgItem(_hwnd, IDC_PSS_DELETE), ready && SendMessageW(_hosts, LVM_GETSELECTEDCOUNT, 0, 0) > 0);
    RedrawWindow(_hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

// ---- ports --------------------------------------------------------------------------

void PortscanConfDlg::_show_ports(std::vector<int> ports, int mode) {
    std::wstring text;
    PortsToText(ports, text);
    if (mode == 0 || mode == 2) SetDlgItemTextW(_hwnd, IDC_PSS_PORTS, text.c_str());
    if (mode == 1 || mode == 2) {
        HWND services = GetDlgItem(_hwnd, IDC_PSS_SERVICES);
        const std::set<int> wanted(ports.begin(), ports.end());
        SendMessageW(services, WM_SETREDRAW, FALSE, 0);
        const int count = static_cast<int>(SendMessageW(services, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            const int port = static_cast<int>(SendMessageW(services, LB_GETITEMDATA, static_cast<WPARAM>(i), 0));
            SendMessageW(services, LB_SETSEL, wanted.count(port) ? TRUE : FALSE, i);
        }
        SendMessageW(services, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(services, nullptr, TRUE);
    }
}

bool PortscanConfDlg::_typed_ports(bool lenient, std::vector<int>* ports) {
    const std::wstring text = _text(IDC_PSS_PORTS);
    if (!CheckTypedPorts(text, lenient, _error)) return false;
    if (ports) ParsePortRange(text, *ports);
    return true;
}

bool PortscanConfDlg::_listed_ports(bool lenient, std::vector<int>* ports) {
    HWND services = GetDlgItem(_hwnd, IDC_PSS_SERVICES);
    const int count = static_cast<int>(SendMessageW(services, LB_GETSELCOUNT, 0, 0));
    std::vector<int> selected(static_cast<size_t>(std::max(0, count)));
    if (count > 0)
        SendMessageW(services, LB_GETSELITEMS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(selected.data()));
    if (!lenient && selected.empty()) {
        _error = L"調査するポートをリストより選択してください。";
        return false;
    }
    if (selected.size() > kMaxScanPorts) {
        _error = kTooManyPorts;
        return false;
    }
    if (ports) {
        for (int index : selected) {
            const int port = static_cast<int>(SendMessageW(services, LB_GETITEMDATA, static_cast<WPARAM>(index), 0));
            if (port >= 0 && port <= kMaxPortNumber) ports->push_back(port);
        }
    }
    return true;
}

void PortscanConfDlg::_selection_changed() {
    std::vector<int> ports;
    if (_listed_ports(true, &ports)) {
        _show_ports(ports, 0);
        std::sort(ports.begin(), ports.end());
        ports.erase(std::unique(ports.begin(), ports.end()), ports.end());
        _ports = ports;
        return;
    }
    _box(_error, MB_ICONERROR);
    _show_ports(_ports, 2);
}

void PortscanConfDlg::_clear_ports() {
    HWND services = GetDlgItem(_hwnd, IDC_PSS_SERVICES);
    if (SendMessageW(services, LB_GETSELCOUNT, 0, 0) <= 0) return;
    if (!_confirm(IDC_PSS_CLEAR_PORTS)) return;
    SendMessageW(services, LB_SETSEL, FALSE, -1);
    SetDlgItemTextW(_hwnd, IDC_PSS_PORTS, L"");
    _ports.clear();
}

bool PortscanConfDlg::_check_number(int editId, bool focusOnFailure) {
    for (const auto& number : kNumbers) {
        if (number.edit != editId) continue;
        wchar_t text[32] = {};
        GetDlgItemTextW(_hwnd, editId, text, 32);
        if (VALID::ValueValidator::ValidateByType(0, text, 32, number.max, number.min)) return true;
        if (focusOnFailure) {
            const bool previous = _focusCheck;
            _focusCheck = false;
            SetFocus(GetDlgItem(_hwnd, editId));
            wchar_t message[256];
            swprintf_s(message, L"%sには数値(%d～%d)を入力してください。", number.text, number.min, number.max);
            _box(message, MB_ICONERROR);
            _focusCheck = previous;
        }
        return false;
    }
    return true;
}

bool PortscanConfDlg::_check_input() {
    if (RowCount(_hosts) == 0) {
        _box(L"調査するホストを設定してください。", MB_ICONERROR);
        SetFocus(GetDlgItem(_hwnd, _checked(IDC_PSS_FAMILY_V4) ? IDC_PSS_IPV4 : IDC_PSS_IPV6));
        return false;
    }
    if (!_checked(IDC_PSS_TCP) && !_checked(IDC_PSS_UDP)) {
        _box(L"調査するプロトコルを選択してください。", MB_ICONERROR);
        SetFocus(GetDlgItem(_hwnd, IDC_PSS_TCP));
        return false;
    }
    for (const auto& number : kNumbers)
        if (!_check_number(number.edit, true)) return false;
    const bool typed = _checked(IDC_PSS_PORT_TYPED);
    if (!(typed ? _typed_ports(false, nullptr) : _listed_ports(false, nullptr))) {
        _box(_error, MB_ICONERROR);
        SetFocus(GetDlgItem(_hwnd, typed ? IDC_PSS_PORTS : IDC_PSS_SERVICES));
        return false;
    }
    return true;
}

void PortscanConfDlg::Start() {
    _focusCheck = false;
    SYSTEM::ScopeExit again([this] { _focusCheck = true; });
    if (!_check_input()) return;
    if (!_confirm(IDC_PSS_START)) return;
    if (!CheckIniReadOnly()) return;

    const int timeout = _wtoi(_text(IDC_PSS_TIMEOUT).c_str());
    const int threads = _wtoi(_text(IDC_PSS_THREAD).c_str());
    const int interval = _wtoi(_text(IDC_PSS_INTERVAL).c_str());
    std::vector<int> ports;
    if (_checked(IDC_PSS_PORT_TYPED)) ParsePortRange(_text(IDC_PSS_PORTS), ports);
    else _listed_ports(false, &ports);
    _show_ports(ports, 2);
    std::sort(ports.begin(), ports.end());
    ports.erase(std::unique(ports.begin(), ports.end()), ports.end());
    _ports = ports;

    IniFile ini;
    std::wstring message;
    if (!SYSTEM::CheckIniFile(ini, message)) {
        _box(L"設定の保存に失敗しました。\n" + message, MB_ICONERROR);
        return;
    }
    _save_settings(message);
    if (!message.empty()) _box(message, MB_ICONINFORMATION);

    if (!_scan->GetMdiChildHandle() &&
        !_scan->RegistMdiChild(_instance ? _instance : GetModuleHandleW(nullptr), _mdiClient, L"IDD_PSC",
                               L"ポートスキャン", IDD_PORTSCAN, &PortscanDlg::DialogProc, IDI_PORT_SCAN, true, _owner))
        return;
    SendMessageW(_mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(_scan->GetMdiChildHandle()), 0);
    _scan->StartScan(_column(0), _column(1), ports, _checked(IDC_PSS_TCP) ? 1 : 0, _checked(IDC_PSS_UDP) ? 1 : 0,
                     timeout, threads, interval, _checked(IDC_PSS_DISP) ? 1 : 0);
}

LRESULT CALLBACK PortscanConfDlg::_ports_edit_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                                   DWORD_PTR data) {
    auto* self = reinterpret_cast<PortscanConfDlg*>(data);
    if (message == WM_KILLFOCUS && self && self->_focusCheck) {
        HWND to = reinterpret_cast<HWND>(wParam);
        if (to != GetDlgItem(self->_hwnd, IDC_PSS_CANCEL) && to != GetDlgItem(self->_hwnd, IDC_PSS_CLEAR_PORTS)) {
            std::vector<int> ports;
            if (!self->_typed_ports(true, &ports)) {
                self->_focusCheck = false;
                self->_box(self->_error, MB_ICONERROR);
                SetFocus(hwnd);
                self->_focusCheck = true;
            } else {
                self->_show_ports(ports, 1);
                std::sort(ports.begin(), ports.end());
                ports.erase(std::unique(ports.begin(), ports.end()), ports.end());
                self->_ports = ports;
            }
        }
    }
    if (message == WM_NCDESTROY) RemoveWindowSubclass(hwnd, &PortscanConfDlg::_ports_edit_proc, 1);
    return DefSubclassProc(hwnd, message, wParam, lParam);
}
