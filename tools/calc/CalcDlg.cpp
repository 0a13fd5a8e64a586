#include "tools/calc/CalcDlg.h"

#include <commctrl.h>
#include <windowsx.h>
#include <ws2tcpip.h>

#include "foundation/Clipboard.h"
#include "foundation/ScopeExit.h"
#include "net/ValueValidator.h"
#include "foundation/window/EnterKey.h"
#include "foundation/window/WindowUtil.h"
#include "net/HostNameCheck.h"
#include "net/IPAddrConverter.h"
#include "net/LookupTimeouts.h"
#include "net/NameResolution.h"
#include "net/NetQueries.h"
#include "resources/calc_ids.h"

namespace {

CalcDlg* g_calc = nullptr;

const wchar_t kAddressError[] = L"IPアドレスには正しいIPアドレス形式を入力してください。";
const wchar_t kHostError[] =
    L"ホストの入力内容に誤りがあります。\n使用できない文字や、文字数(1～63文字)を確認してください。";

using ControlTable = std::map<CalcControl, int>;

const ControlTable& IPv4Controls() {
    static const ControlTable table{
        {CalcControl::HostName, IDC_CALC4_HOST},
        {CalcControl::Address, IDC_CALC4_ADDRESS},
        {CalcControl::PrefixCombo, IDC_CALC4_PREFIX},
        {CalcControl::MaskCombo, IDC_CALC4_MASK},
        {CalcControl::MaskBitsCombo, IDC_CALC4_MASK_BITS},
        {CalcControl::ToAddressButton, IDC_CALC4_TO_ADDRESS},
        {CalcControl::ToHostButton, IDC_CALC4_TO_HOST},
        {CalcControl::CalcButton, IDC_CALC4_CALC},
        {CalcControl::ClipAllButton, IDC_CALC4_CLIP_ALL},
        {CalcControl::ResultList, IDC_CALC4_RESULT},
        {CalcControl::FormatAddress, IDC_CALC4_FORMAT_ADDRESS},
        {CalcControl::FormatHex, IDC_CALC4_FORMAT_HEX},
        {CalcControl::FormatDecimal, IDC_CALC4_FORMAT_DECIMAL},
        {CalcControl::FormatReverseDecimal, IDC_CALC4_FORMAT_REVERSE},
        {CalcControl::FormatBinary, IDC_CALC4_FORMAT_BINARY},
    };
    return table;
}

const ControlTable& IPv6Controls() {
    static const ControlTable table{
        {CalcControl::HostName, IDC_CALC6_HOST},
        {CalcControl::Address, IDC_CALC6_ADDRESS},
        {CalcControl::PrefixCombo, IDC_CALC6_PREFIX},
        {CalcControl::MaskCombo, IDC_CALC6_MASK},
        {CalcControl::ToAddressButton, IDC_CALC6_TO_ADDRESS},
        {CalcControl::ToHostButton, IDC_CALC6_TO_HOST},
        {CalcControl::CalcButton, IDC_CALC6_CALC},
        {CalcControl::ClipAllButton, IDC_CALC6_CLIP_ALL},
        {CalcControl::ResultList, IDC_CALC6_RESULT},
        {CalcControl::FormatAddress, IDC_CALC6_FORMAT_ADDRESS},
        {CalcControl::FormatHex, IDC_CALC6_FORMAT_HEX},
        {CalcControl::FormatDecimal, IDC_CALC6_FORMAT_DECIMAL},
        {CalcControl::FormatBinary, IDC_CALC6_FORMAT_BINARY},
    };
    return table;
}

int IdOf(const ControlTable& table, CalcControl role) {
    auto it = table.find(role);
    return it == table.end() ? 0xFFFF : it->second;
}

CalcControl KindOf(const ControlTable& table, int id) {
    for (const auto& [role, controlId] : table)
        if (controlId == id) return role;
    return CalcControl::None;
}

// The display form of each radio.
const std::map<CalcControl, CalcDisplayFormat>& RadioFormats() {
    static const std::map<CalcControl, CalcDisplayFormat> table{
        {CalcControl::FormatAddress, CALC_FORMAT_ADDRESS},
        {CalcControl::FormatHex, CALC_FORMAT_HEX},
        {CalcControl::FormatDecimal, CALC_FORMAT_DECIMAL},
        {CalcControl::FormatReverseDecimal, CALC_FORMAT_REVERSE_DECIMAL},
        {CalcControl::FormatBinary, CALC_FORMAT_BINARY},
    };
    return table;
}

// The hourglass while a lookup blocks the window's thread.
class WaitCursor {
public:
    WaitCursor() : _previous(SetCursor(LoadCursorW(nullptr, IDC_WAIT))) {}
    ~WaitCursor() { SetCursor(_previous); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    HCURSOR _previous;
};

}  // namespace

// ---- the window -------------------------------------------------------------

CalcDlg::CalcDlg() : BaseMdiChild(false) {
    g_calc = this;
    _firstFocusId = IDC_CALC_TAB;
    _events.SetHandler(WM_INITDIALOG, &CalcDlg::OnInitDialog, this);
    _events.SetHandler(WM_COMMAND, &CalcDlg::OnCommand, this);
    _events.SetHandler(WM_NOTIFY, &CalcDlg::OnNotify, this);
    _events.SetHandler(WM_DESTROY, &CalcDlg::OnDestroy, this);
}

CalcDlg::~CalcDlg() {
    _pages.clear();
    if (g_calc == this) g_calc = nullptr;
}

CalcDlg* CalcDlg::Current() { return g_calc; }

INT_PTR CALLBACK CalcDlg::StaticDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CalcDlg* self = g_calc;
    if (!self) return 0;
    if (message == WM_INITDIALOG) self->_hwnd = hwnd;
    if (self->_hwnd != hwnd) return 0;
    return self->_events.Invoke(hwnd, message, wParam, lParam);
}

LRESULT CalcDlg::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Escape in the window comes to the MDI child (the dialog manager's
    // IDCANCEL without a control): the dialog closes the window.
    if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL && lParam == 0 && _hwnd && IsWindow(_hwnd)) {
        SendMessageW(_hwnd, WM_COMMAND, wParam, 0);
        return 0;
    }
    return BaseMdiChild::WindowProc(hwnd, message, wParam, lParam);
}

INT_PTR CalcDlg::OnInitDialog(HWND hwnd, UINT, WPARAM, LPARAM) {
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_TAB_CLASSES | ICC_INTERNET_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&icc);
    _pages.clear();
    _tab = GetDlgItem(hwnd, IDC_CALC_TAB);
    const wchar_t* captions[] = {L"IPv4", L"IPv6"};
    for (int i = 0; i < 2; ++i) {
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<wchar_t*>(captions[i]);
        SendMessageW(_tab, TCM_INSERTITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    }
    auto create = [this, hwnd](int templateId, auto make) {
        std::unique_ptr<TabDialog> page;
        HWND window = WINDOW::Dialog::Create(templateId, hwnd, [&page, &make](HWND h) -> WINDOW::WindowT<int>* {
            page = make(h);
            return page.get();
        });
        // Above the tab control, which would otherwise paint over it.
        if (window) SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        _pages.push_back(window ? std::move(page) : nullptr);
    };
    create(IDD_CALC_IPV4, [](HWND h) { return std::make_unique<IPv4TabDialog>(h); });
    create(IDD_CALC_IPV6, [](HWND h) { return std::make_unique<IPv6TabDialog>(h); });
    SendMessageW(_tab, TCM_SETCURSEL, 0, 0);
    ShowSelectedTab();
    return 1;
}

void CalcDlg::ShowSelectedTab() {
    const auto current = static_cast<size_t>(SendMessageW(_tab, TCM_GETCURSEL, 0, 0));
    for (size_t i = 0; i < _pages.size(); ++i) {
        if (!_pages[i]) continue;
        ShowWindow(_pages[i]->Handle(), i == current ? SW_SHOW : SW_HIDE);
        if (i == current)
            SendMessageW(_hwnd, DM_SETDEFID, static_cast<WPARAM>(_pages[i]->GetControlId(CalcControl::CalcButton)), 0);
    }
}

INT_PTR CalcDlg::OnNotify(HWND hwnd, UINT, WPARAM, LPARAM lParam) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (!header || header->idFrom != IDC_CALC_TAB) return 0;
    // The tab may always change.
    SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, 0);
    if (header->code == TCN_SELCHANGE) ShowSelectedTab();
    return 1;
}

INT_PTR CalcDlg::OnCommand(HWND hwnd, UINT, WPARAM wParam, LPARAM) {
    const WORD id = LOWORD(wParam);
    if (id != IDCANCEL && id != IDC_CALC_CLOSE) return 0;
    if (SYSTEM::ConfirmOnEnterKey(L"IPアドレス範囲計算を終了します。\nよろしいですか？", hwnd) && CanClose()) {
        if (_mdiClient && _child) SendMessageW(_mdiClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(_child), 0);
        _child = nullptr;
    }
    return 1;
}

INT_PTR CalcDlg::OnDestroy(HWND, UINT, WPARAM, LPARAM) {
    _pages.clear();
    return 1;
}

// ---- the page base ----------------------------------------------------------

CalcDlg::TabDialog::TabDialog(HWND hwnd, int resultListId) : WINDOW::Dialog(hwnd), _resultListId(resultListId) {
    SetMsgHandler(WM_INITDIALOG, [this](HWND h, UINT m, WPARAM w, LPARAM l) { return OnInitDialog(h, m, w, l); });
}

CalcDlg::TabDialog::~TabDialog() { _listSubclass.reset(); }

INT_PTR CalcDlg::TabDialog::OnInitDialog(HWND hwnd, UINT, WPARAM, LPARAM) {
    BuildCommandTable();
    SetWindowTextW(Item(CalcControl::HostName), IP::JoinInfo().computerName.c_str());
    ResolveHostToAddress();
    FillPrefixCombos();
    CheckDlgButton(hwnd, GetControlId(CalcControl::FormatAddress), BST_CHECKED);
    HWND list = GetDlgItem(hwnd, _resultListId);
    int tabStop = 104;
    SendMessageW(list, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&tabStop));
    SendMessageW(list, LB_SETHORIZONTALEXTENT, 990, 0);
    ClearResults();
    _listSubclass = std::make_unique<WINDOW::WindowSubclass>(hwnd, _resultListId);
    _listSubclass->SubclassEvents().Set(WM_RBUTTONDOWN, [this](HWND h, UINT m, WPARAM w, LPARAM l) {
        return _on_list_right_button(h, m, w, l);
    });
    _listSubclass->SubclassEvents().Set(WM_COMMAND, [this](HWND h, UINT m, WPARAM w, LPARAM l) {
        return _on_list_command(h, m, w, l);
    });
    return 1;
}

void CalcDlg::TabDialog::BuildCommandTable() {
    _commands.clear();
    for (CalcControl field : {CalcControl::HostName, CalcControl::Address}) {
        const int id = GetControlId(field);
        SetCommand(static_cast<WORD>(id), [this, id](WORD code, LPARAM control) {
            OnFieldNotify(id, code, reinterpret_cast<HWND>(control));
        });
    }
    SetCommand(static_cast<WORD>(GetControlId(CalcControl::ToAddressButton)),
               [this](WORD, LPARAM) { ResolveHostToAddress(); });
    SetCommand(static_cast<WORD>(GetControlId(CalcControl::ToHostButton)),
               [this](WORD, LPARAM) { ResolveAddressToHost(); });
    for (CalcControl combo : GetPrefixCombos()) {
        const int id = GetControlId(combo);
        SetCommand(static_cast<WORD>(id), [this, id](WORD code, LPARAM) { OnPrefixComboChange(id, code); });
    }
    for (const auto& [radio, format] : RadioFormats()) {
        const int id = GetControlId(radio);
        if (id == 0xFFFF) continue;
        const CalcDisplayFormat chosen = format;
        SetCommand(static_cast<WORD>(id), [this, chosen](WORD, LPARAM) { OnFormat(chosen); });
    }
    SetCommand(static_cast<WORD>(GetControlId(CalcControl::CalcButton)), [this](WORD, LPARAM) { OnCalcButton(); });
    SetCommand(static_cast<WORD>(GetControlId(CalcControl::ClipAllButton)), [this](WORD, LPARAM) { ClipAll(); });
}

void CalcDlg::TabDialog::FillPrefixCombos() {
    const std::vector<CalcControl> combos = GetPrefixCombos();
    for (CalcControl combo : combos) SendMessageW(Item(combo), WM_SETREDRAW, FALSE, 0);
    for (int prefix = 1; prefix <= GetMaxPrefix(); ++prefix) {
        const auto texts = GetPrefixTexts(prefix);
        for (CalcControl combo : combos) {
            auto text = texts.find(combo);
            if (text == texts.end()) continue;
            HWND list = Item(combo);
            const LRESULT count = SendMessageW(list, CB_GETCOUNT, 0, 0);
            SendMessageW(list, CB_INSERTSTRING, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(text->second.c_str()));
        }
    }
    const auto defaults = GetPrefixTexts(GetDefaultPrefix());
    for (CalcControl combo : combos) {
        HWND list = Item(combo);
        auto text = defaults.find(combo);
        if (text != defaults.end()) {
            const LRESULT index =
                SendMessageW(list, CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text->second.c_str()));
            SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        }
        SendMessageW(list, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(list, nullptr, TRUE);
    }
}

std::wstring CalcDlg::TabDialog::GetAddressText() const {
    return SYSTEM::GetWindowTextString(Item(CalcControl::Address));
}

void CalcDlg::TabDialog::SetAddressText(const std::wstring& text) {
    SetWindowTextW(Item(CalcControl::Address), text.c_str());
}

void CalcDlg::TabDialog::OnFieldNotify(int id, WORD code, HWND control) {
    if (code == EN_KILLFOCUS) {
        if (id == GetControlId(CalcControl::Address)) OnAddressKillFocus();
        return;
    }
    if (code != EN_CHANGE && code != EN_UPDATE) return;
    // Only typing counts, not text the window sets itself.
    HWND focus = GetFocus();
    if (!control || !focus || (focus != control && !IsChild(control, focus))) return;
    ClearResults();
    if (id == GetControlId(CalcControl::HostName)) SetAddressText(L"");
    else SetWindowTextW(Item(CalcControl::HostName), L"");
}

void CalcDlg::TabDialog::OnPrefixComboChange(int id, WORD code) {
    if (code != CBN_SELCHANGE) return;
    const LRESULT index = SendMessageW(GetDlgItem(_hwnd, id), CB_GETCURSEL, 0, 0);
    for (CalcControl combo : GetPrefixCombos()) {
        if (GetControlId(combo) == id) continue;
        SendMessageW(Item(combo), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    }
    ClearResults();
}

void CalcDlg::TabDialog::OnFormat(CalcDisplayFormat format) {
    _format = format;
    if (!_rows.empty()) CalculateInput();
}

bool CalcDlg::TabDialog::_check_address() {
    std::wstring text = GetAddressText();
    if (VALID::ValueValidator::ValidateByType(GetFamily() == AF_INET ? VALID::TYPE_IPV4 : VALID::TYPE_IPV6,
                                              text.data(), text.size() + 1, 0, 0))
        return true;
    MessageBox(kAddressError, nullptr, MB_ICONERROR);
    SetFocus(Item(CalcControl::Address));
    return false;
}

void CalcDlg::TabDialog::OnCalcButton() {
    if (!_check_address()) return;
    if (!SYSTEM::ConfirmOnEnterKey(L"IPアドレス範囲計算を行います。\nよろしいですか？", _hwnd)) return;
    CalculateInput();
}

void CalcDlg::TabDialog::CalculateInput() {
    ClearResults();
    const std::wstring prefixText = SYSTEM::GetWindowTextString(Item(CalcControl::PrefixCombo));
    if (!_check_address()) return;
    const IP::IPAddr address(GetAddressText(), IP::PAD_NONE);
    Calculate(address.GetSockaddr(), _wtoi(prefixText.c_str()));
    EnableWindow(Item(CalcControl::ClipAllButton), TRUE);
}

void CalcDlg::TabDialog::ClearResults() {
    SendMessageW(GetDlgItem(_hwnd, _resultListId), LB_RESETCONTENT, 0, 0);
    EnableWindow(Item(CalcControl::ClipAllButton), FALSE);
    _rows.clear();
}

void CalcDlg::TabDialog::AddResultRow(const std::wstring& label, const std::wstring& display,
                                      const std::wstring& copy) {
    HWND list = GetDlgItem(_hwnd, _resultListId);
    const std::wstring line = label + L"\t" + display;
    const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    SendMessageW(list, LB_INSERTSTRING, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(line.c_str()));
    _rows.push_back(CALC::CalcRow{label, display, copy.empty() ? display : copy});
}

void CalcDlg::TabDialog::AddAddressRow(const std::wstring& label, const SOCKADDR_INET& address) {
    const CALC::CalcRow row = CALC::AddressRow(label, address, _format, GetDisplayPadMode(), GetCopyPadMode());
    AddResultRow(row.label, row.display, row.copy);
}

void CalcDlg::TabDialog::ResolveHostToAddress() {
    HWND host = Item(CalcControl::HostName);
    const std::wstring name = SYSTEM::GetWindowTextString(host);
    if (!IP::IsValidHostName(name)) {
        MessageBox(kHostError, nullptr, MB_ICONERROR);
        SetFocus(host);
        return;
    }
    WaitCursor wait;
    IP::AddressResolver record;
    if (IP::ResolveHostNameFamily(record, GetFamily(), IP::GetForwardLookupTimeout(), name)) {
        const auto& found = GetFamily() == AF_INET ? record.ipv4 : record.ipv6;
        SetAddressText(found.front());
    } else {
        SetAddressText(L"");
    }
}

void CalcDlg::TabDialog::ResolveAddressToHost() {
    if (!_check_address()) return;
    WaitCursor wait;
    IP::HostInfo info;
    if (!info.ResolveNames(GetFamily(), IP::GetReverseLookupTimeout(), GetAddressText())) return;
    std::wstring name = info.primaryName;
    // A name of this machine is shown without its domain.
    if (info.isLocal) name = name.substr(0, name.find(L'.'));
    SetWindowTextW(Item(CalcControl::HostName), name.c_str());
}

void CalcDlg::TabDialog::ClipAll() {
    if (!SYSTEM::ConfirmOnEnterKey(L"計算結果全体をクリップします。\nよろしいですか？", _hwnd)) return;
    CopyToClipboard(CALC::AllRowsText(_rows));
}

void CalcDlg::TabDialog::CopyToClipboard(const std::wstring& text) {
    std::wstring error;
    if (SYSTEM::CopyTextToClipboard(_hwnd, text, error) != SYSTEM::CLIPBOARD_OK) {
        MessageBox(error, nullptr, MB_ICONERROR);
        return;
    }
    MessageBox(L"計算結果をクリップしました。", nullptr, MB_OK);
}

LRESULT CalcDlg::TabDialog::_on_list_right_button(HWND list, UINT, WPARAM, LPARAM lParam) {
    const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    RECT client{};
    GetClientRect(list, &client);
    const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    if (!PtInRect(&client, at) || count <= 0) return 0;
    // Below the last row the nearest row is the last.
    LRESULT index = LOWORD(SendMessageW(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(at.x, at.y)));
    if (index >= count) index = count - 1;
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    HMENU menu = LoadMenuW(reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(list, GWLP_HINSTANCE)),
                           MAKEINTRESOURCEW(IDM_CALC_ROW));
    if (!menu) return 0;
    SYSTEM::ScopeExit destroy([menu] { DestroyMenu(menu); });
    POINT screen = at;
    ClientToScreen(list, &screen);
    TrackPopupMenu(GetSubMenu(menu, 0), TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, 0, list,
                   nullptr);
    return 0;
}

LRESULT CalcDlg::TabDialog::_on_list_command(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
    const WORD id = LOWORD(wParam);
    if (id != IDM_CALC_CLIP_ROW && id != IDM_CALC_CLIP_VALUE) return DefSubclassProc(list, message, wParam, lParam);
    const LRESULT selected = SendMessageW(list, LB_GETCURSEL, 0, 0);
    if (selected < 0 || static_cast<size_t>(selected) >= _rows.size()) return 0;
    const CALC::CalcRow& row = _rows[static_cast<size_t>(selected)];
    CopyToClipboard(id == IDM_CALC_CLIP_ROW ? CALC::RowText(row) : row.copy);
    return 0;
}

// ---- the pages ---------------------------------------------------------------

IPv4TabDialog::IPv4TabDialog(HWND hwnd) : TabDialog(hwnd, IDC_CALC4_RESULT) {}

void IPv4TabDialog::Calculate(const SOCKADDR_INET& address, int prefix) {
    for (const auto& row : CALC::IPv4Rows(address, prefix, DisplayFormat())) AddResultRow(row.label, row.display, row.copy);
}

int IPv4TabDialog::GetControlId(CalcControl role) const { return IdOf(IPv4Controls(), role); }
CalcControl IPv4TabDialog::GetControlKind(int id) const { return KindOf(IPv4Controls(), id); }

std::vector<CalcControl> IPv4TabDialog::GetPrefixCombos() const {
    return {CalcControl::PrefixCombo, CalcControl::MaskCombo, CalcControl::MaskBitsCombo};
}

std::map<CalcControl, std::wstring> IPv4TabDialog::GetPrefixTexts(int prefix) const {
    return CALC::IPv4PrefixTexts(prefix);
}

void IPv4TabDialog::OnAddressKillFocus() {
    HWND control = Item(CalcControl::Address);
    HWND focus = GetFocus();
    // Moving between the fields of the control is no leaving of it.
    if (focus && (focus == control || IsChild(control, focus))) return;
    const std::wstring text = GetAddressText();
    IN_ADDR value{};
    if (InetPtonW(AF_INET, text.c_str(), &value) == 1 && value.S_un.S_addr != 0) SetAddressText(text);
}

std::wstring IPv4TabDialog::GetAddressText() const {
    DWORD value = 0;
    const LRESULT filled =
        SendMessageW(Item(CalcControl::Address), IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&value));
    if (filled <= 0) return L"";
    return std::to_wstring(FIRST_IPADDRESS(value)) + L"." + std::to_wstring(SECOND_IPADDRESS(value)) + L"." +
           std::to_wstring(THIRD_IPADDRESS(value)) + L"." + std::to_wstring(FOURTH_IPADDRESS(value));
}

void IPv4TabDialog::SetAddressText(const std::wstring& text) {
    HWND control = Item(CalcControl::Address);
    IN_ADDR value{};
    if (text.empty() || InetPtonW(AF_INET, text.c_str(), &value) != 1) {
        SendMessageW(control, IPM_CLEARADDRESS, 0, 0);
        return;
    }
    const BYTE* b = reinterpret_cast<const BYTE*>(&value);
    SendMessageW(control, IPM_SETADDRESS, 0, static_cast<LPARAM>(MAKEIPADDRESS(b[0], b[1], b[2], b[3])));
}

IPv6TabDialog::IPv6TabDialog(HWND hwnd) : TabDialog(hwnd, IDC_CALC6_RESULT) {}

void IPv6TabDialog::Calculate(const SOCKADDR_INET& address, int prefix) {
    for (const auto& row : CALC::IPv6Rows(address, prefix, DisplayFormat())) AddResultRow(row.label, row.display, row.copy);
}

int IPv6TabDialog::GetControlId(CalcControl role) const { return IdOf(IPv6Controls(), role); }
CalcControl IPv6TabDialog::GetControlKind(int id) const { return KindOf(IPv6Controls(), id); }

std::vector<CalcControl> IPv6TabDialog::GetPrefixCombos() const {
    return {CalcControl::PrefixCombo, CalcControl::MaskCombo};
}

std::map<CalcControl, std::wstring> IPv6TabDialog::GetPrefixTexts(int prefix) const {
    return CALC::IPv6PrefixTexts(prefix);
}
