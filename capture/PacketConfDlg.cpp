#include "capture/PacketConfDlg.h"

#include <commctrl.h>

#include "foundation/StringUtil.h"
#include "foundation/window/EnterKey.h"
#include "resources/capture_settings_ids.h"
#include "resources/resource_ids.h"
#include "settings/CheckIniFile.h"
#include "settings/IniFile.h"

namespace {

constexpr wchar_t kSection[] = L"Packet";
constexpr wchar_t kTitle[] = L"キャプチャ設定";
constexpr wchar_t kClassName[] = L"IDD_PCS";
constexpr wchar_t kNoProtocol[] = L"プロトコルが未選択です。";

const wchar_t* ProtocolKey(int ip) { return ip == 0 ? L"Mon_Protocol_4" : L"Mon_Protocol_6"; }

}  // namespace

const std::map<int, std::wstring>& PacketConfDlg::IpVersionNames() {
    static const std::map<int, std::wstring> names = {{0, L"IPv4"}, {1, L"IPv6"}};
    return names;
}

const std::map<int, std::wstring>& PacketConfDlg::CaptureMethodNames() {
    static const std::map<int, std::wstring> names = {{0, L"Windows Socket API"},
                                                      {1, L"NDIS Capture LightWeight Fileter"}};
    return names;
}

PacketConfDlg& PacketConfDlg::GetInstance() {
    static PacketConfDlg instance;
    return instance;
}

PacketConfDlg::PacketConfDlg() : BaseMdiChild(false) {
    _firstFocusId = IDC_PCS_IP;
    _messages.SetHandler(WM_INITDIALOG, &PacketConfDlg::OnInitDialog, this);
    _messages.SetHandler(WM_COMMAND, &PacketConfDlg::OnCommand, this);
    _messages.SetHandler(WM_NOTIFY, &PacketConfDlg::OnNotify, this);
    _messages.SetHandler(WM_DESTROY, &PacketConfDlg::OnDestroy, this);
}

HWND PacketConfDlg::Open(HWND mdiClient, MdiOwner* owner) {
    return RegistMdiChild(GetModuleHandleW(nullptr), mdiClient, kClassName, kTitle, IDD_PCS, &PacketConfDlg::DialogProc,
                          IDI_PACKET_CAPTURE, false, owner);
}

INT_PTR CALLBACK PacketConfDlg::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    PacketConfDlg& self = GetInstance();
    if (message == WM_INITDIALOG) self._hwnd = hwnd;
    if (self._hwnd != hwnd) return FALSE;
    return self._messages.Invoke(hwnd, message, wParam, lParam);
}

void PacketConfDlg::BindCommand(int id, std::function<void(WORD, LPARAM)> handler) {
    _commands[static_cast<WORD>(id)] = std::move(handler);
}

INT_PTR PacketConfDlg::OnInitDialog(HWND hwnd, UINT, WPARAM, LPARAM) {
    _hwnd = hwnd;
    InitCommonControls();
    _commands.clear();
    _notifications.clear();
    _filterPart = std::make_shared<FilterPart>(hwnd);
    _ipCombo = std::make_shared<WINDOW::ComboBox>(hwnd, IDC_PCS_IP);
    _methodCombo = std::make_shared<WINDOW::ComboBox>(hwnd, IDC_PCS_METHOD);
    _closeButton = std::make_shared<WINDOW::Button>(hwnd, IDC_PCS_CLOSE);
    _methodLabel = std::make_shared<WINDOW::StaticText>(hwnd, IDC_PCS_METHOD_LABEL);
    _ipCombo->ResetContent();
    for (const auto& [key, name] : IpVersionNames()) _ipCombo->InsertString(key, name);
    _ipCombo->SetCurSel(0);
    _methodCombo->ResetContent();
    for (const auto& [key, name] : CaptureMethodNames()) _methodCombo->InsertString(key, name);
    _methodCombo->SetCurSel(0);
    _show_method(false);

    BindCommand(IDC_PCS_IP, [this](WORD code, LPARAM) { OnIpChange(code); });
    BindCommand(IDC_PCS_METHOD, [this](WORD code, LPARAM) { OnCaptureMethodChange(code); });
    BindCommand(IDC_PCS_CLOSE, [this](WORD, LPARAM) { OnCloseButton(); });
    _filterPart->BindCommand(_commands);
    _filterPart->BindNotify(_notifications);

    LoadSettings();
    return TRUE;
}

INT_PTR PacketConfDlg::OnCommand(HWND, UINT, WPARAM wParam, LPARAM lParam) {
    const auto found = _commands.find(LOWORD(wParam));
    if (found != _commands.end()) {
        auto handler = found->second;  // a handler may close the window
        handler(HIWORD(wParam), lParam);
    }
    return 0;
}

INT_PTR PacketConfDlg::OnNotify(HWND, UINT, WPARAM wParam, LPARAM lParam) {
    const auto found = _notifications.find(static_cast<WORD>(wParam));
    if (found != _notifications.end()) {
        auto handler = found->second;
        handler(lParam);
    }
    return 0;
}

INT_PTR PacketConfDlg::OnDestroy(HWND, UINT, WPARAM, LPARAM) {
    INT_PTR result = 1;
    if (_filterPart && CheckProtocol(_selected_ip())) {
        SaveIfWritable();
        result = 0;
    }
    _commands.clear();
    _notifications.clear();
    _filterPart.reset();
    return result;
}

LRESULT PacketConfDlg::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE) {
        if (!_filterPart || CheckProtocol(_selected_ip())) {
            if (CanClose()) {
                if (_mdiClient) SendMessageW(_mdiClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(hwnd), 0);
                _child = nullptr;
            }
        }
        return 0;
    }
    return DefMDIChildProcW(hwnd, message, wParam, lParam);
}

int PacketConfDlg::_selected_ip() const { return _ipCombo && _ipCombo->GetCurSel() == 1 ? 1 : 0; }

void PacketConfDlg::_show_method(bool show) {
    if (show) {
        _methodCombo->Show();
        _methodLabel->Show();
    } else {
        _methodCombo->Hide();
        _methodLabel->Hide();
    }
}

bool PacketConfDlg::CheckProtocol(int ip) {
    if (!_filterPart) return true;
    if (!_filterPart->protocolSets[ip].empty()) return true;
    _ipCombo->SetCurSel(ip);
    if (ip == 1) _methodCombo->SetCurSel(1);
    _show_method(ip == 1);
    MessageBox(kNoProtocol, nullptr, MB_ICONERROR);
    return false;
}

void PacketConfDlg::OnIpChange(WORD code) {
    if (code != CBN_SELCHANGE) return;
    const int newIp = _ipCombo->GetCurSel() == 1 ? 1 : 0;
    if (newIp == _filterPart->ipVersion) return;
    if (!CheckProtocol(newIp == 0 ? 1 : 0)) return;
    _show_method(newIp == 1);
    _filterPart->SetMode(newIp, _methodCombo->GetCurSel() != 0 ? 1 : 0, false);
}

void PacketConfDlg::OnCaptureMethodChange(WORD code) {
    if (code != CBN_SELCHANGE) return;
    const int newMethod = _methodCombo->GetCurSel() != 0 ? 1 : 0;
    if (newMethod == _filterPart->captureMethod) return;
    if (newMethod == 0 && !CheckProtocol(_filterPart->ipVersion)) return;
    _filterPart->SetMode(_selected_ip(), newMethod, false);
}

void PacketConfDlg::OnCloseButton() {
    if (!SYSTEM::ConfirmOnEnterKey(L"設定を保存してキャプチャ設定を終了します。よろしいですか？", _hwnd)) return;
    if (!CheckProtocol(_selected_ip())) return;
    SaveIfWritable();
    if (CanClose()) {
        HWND child = _child;
        _child = nullptr;
        if (_mdiClient && child) SendMessageW(_mdiClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(child), 0);
    }
}

void PacketConfDlg::SaveIfWritable() {
    if (CheckIniReadOnly()) SaveSettings();
}

void PacketConfDlg::LoadSettings() {
    IniFile ini;
    ini.section = kSection;
    const int ip = ini.ReadInt(L"Mon_IP", 0);
    const int method = ini.ReadInt(L"Mon_Cap", 0);
    for (int version : {0, 1}) {
        std::vector<std::wstring> names;
        for (auto& name : STRING::Split(ini.ReadString(ProtocolKey(version), L""), L","))
            if (!name.empty()) names.push_back(std::move(name));
        if (names.empty())
            for (const auto& [number, name] : ProtocolNameTable()) names.push_back(name);
        _filterPart->loading = true;
        _filterPart->protocolSets[version] = std::move(names);
        _filterPart->loading = false;
    }
    for (const auto& [set, prefix] : FilterKeyTable()) {
        std::vector<std::wstring> texts;
        for (int n = 1; n <= prefix.second; ++n) {
            std::wstring text = ini.ReadString(prefix.first + std::to_wstring(n), L"");
            if (!text.empty()) texts.push_back(std::move(text));
        }
        _filterPart->conditionSets[set] =
            set == 0 ? PacketFilterV4::FromText(texts) : PacketFilterV6::FromText(texts);
    }
    _ipCombo->SetCurSel(ip);
    _methodCombo->SetCurSel(method);
    _show_method(_ipCombo->GetCurSel() == 1);
    _filterPart->SetMode(ip, method, true);
    _filterPart->UpdateHint();
}

bool PacketConfDlg::SaveSettings() {
    IniFile ini;
    std::wstring note;
    const bool usable = SYSTEM::CheckIniFile(ini, note);
    if (!usable) MessageBox(L"設定の保存に失敗しました。\n" + note, nullptr, MB_ICONERROR);
    ini.section = kSection;
    ini.WriteInt(L"Mon_IP", _filterPart->ipVersion);
    ini.WriteInt(L"Mon_Cap", _filterPart->captureMethod);
    // The shown set is the one being edited.
    _filterPart->conditionSets[FilterPart::SetIndex(_filterPart->ipVersion, _filterPart->captureMethod)] =
        _filterPart->ConditionList().rows;
    for (const auto& [set, prefix] : FilterKeyTable()) {
        const auto conditions = _filterPart->GetConditions(set);
        const auto texts = set == 0 ? PacketFilterV4::ToText(conditions) : PacketFilterV6::ToText(conditions);
        for (int n = 1; n <= prefix.second; ++n) {
            const std::wstring key = prefix.first + std::to_wstring(n);
            if (static_cast<size_t>(n) <= texts.size()) {
                ini.WriteString(key, texts[static_cast<size_t>(n) - 1]);
            } else if (ini.CreateIfMissing()) {
                WritePrivateProfileStringW(kSection, key.c_str(), nullptr, ini.path.c_str());
            }
        }
    }
    for (int version : {0, 1}) {
        std::wstring joined;
        for (const auto& name : _filterPart->GetProtocols(version)) joined += (joined.empty() ? L"" : L",") + name;
        ini.WriteString(ProtocolKey(version), joined);
    }
    if (usable && !note.empty()) MessageBox(note, nullptr, MB_ICONINFORMATION);
    return true;
}
