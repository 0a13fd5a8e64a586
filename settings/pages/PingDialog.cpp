#include "settings/pages/PingDialog.h"

#include "foundation/window/ListBase.h"
#include "resources/settings_ids.h"
#include "settings/pages/IPScopeDialog.h"

namespace {
const std::map<int, std::wstring>& FamilyTable() {
    static const std::map<int, std::wstring> table{{IPTYPE_IPV4, L"IPv4アドレス"}, {IPTYPE_IPV6, L"IPv6アドレス"}};
    return table;
}
}  // namespace

PingDialog::PingDialog(HWND hwnd) : SelConfDialog(hwnd) {
    _savedRanges = {{0, {}}, {1, {}}};
    _workingRanges = _savedRanges;
    SetCommand(IDC_PING_FAMILY, [this](WORD code, LPARAM) {
        if (code == CBN_SELCHANGE) _refresh_ranges();
    });
    SetCommand(IDC_PING_CLEAR, [this](WORD, LPARAM) { _clear_ranges(); });
    SetCommand(IDC_PING_EDIT, [this](WORD, LPARAM) { _edit_ranges(); });

    WINDOW::ComboBox family(hwnd, IDC_PING_FAMILY);
    for (const auto& [value, text] : FamilyTable()) {
        int index = family.InsertString(-1, text);
        family.SetItemData(index, value);
    }
    family.SetCurSel(family.FindItemData(IPTYPE_IPV4));

    AddNumberCheck(IDC_PING_TIMEOUT, 1, 9999, L"PINGのタイムアウトには数値(1～9999)を入力してください。");
    AddNumberCheck(IDC_PING_TTL, 1, 255, L"PINGのTTLには数値(1～255)を入力してください。");
    // An interval of 0 (no pause) is allowed.
    AddNumberCheck(IDC_PING_INTERVAL, 0, 9999, L"PINGの間隔には数値(1～9999)を入力してください。");
}

int PingDialog::_selected_family() const {
    WINDOW::ComboBox family(_hwnd, IDC_PING_FAMILY);
    const int index = family.GetCurSel();
    return index < 0 ? IPTYPE_IPV4 : static_cast<int>(family.GetItemData(index));
}

void PingDialog::ShowConf(SelConf& conf) {
    // A family or a range kind this page does not know shows as the
    // default (IPv4) or is left out: the settings check refuses both.
    WINDOW::ComboBox family(_hwnd, IDC_PING_FAMILY);
    const int shown = family.FindItemData(conf.IPTYPE()->Value());
    family.SetCurSel(shown >= 0 ? shown : family.FindItemData(IPTYPE_IPV4));
    SetNumber(IDC_PING_TIMEOUT, conf.PingTimeOut()->Value());
    SetNumber(IDC_PING_TTL, conf.PingTTL()->Value());
    SetNumber(IDC_PING_INTERVAL, conf.PingInterval()->Value());
    CheckDlgButton(_hwnd, IDC_PING_DNS, conf.DNS()->Value() ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(_hwnd, IDC_PING_ARP, conf.Arp()->Value() ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(_hwnd, IDC_PING_PINGS, conf.Pings()->Value() ? BST_CHECKED : BST_UNCHECKED);
    for (int k : {0, 1}) {
        auto& saved = _savedRanges[k];
        saved = conf.SearchRange(static_cast<IpType>(k))->Value();
        saved.remove_if([](const IP::IPScopeRecord& r) { return ScopeKindLabels().count(r.kind) == 0; });
        if (saved.empty()) saved.push_back(IP::IPScopeRecord{0, GetLocalNetworkText(static_cast<IpType>(k))});
    }
    _workingRanges = _savedRanges;
    _refresh_ranges();
}

void PingDialog::ReadConf(SelConf& conf) {
    Check();
    conf.IPTYPE()->Value() = static_cast<IpType>(_selected_family());
    conf.PingTimeOut()->Value() = GetNumber(IDC_PING_TIMEOUT);
    conf.PingTTL()->Value() = GetNumber(IDC_PING_TTL);
    conf.PingInterval()->Value() = GetNumber(IDC_PING_INTERVAL);
    conf.DNS()->Value() = IsDlgButtonChecked(_hwnd, IDC_PING_DNS) == BST_CHECKED;
    conf.Arp()->Value() = IsDlgButtonChecked(_hwnd, IDC_PING_ARP) == BST_CHECKED;
    conf.Pings()->Value() = IsDlgButtonChecked(_hwnd, IDC_PING_PINGS) == BST_CHECKED;
    conf.IsScopeChanging()->Value() = false;
    for (const auto& [k, list] : _workingRanges) {
        bool usable = !list.empty();
        for (const auto& record : list)
            if (record.text.empty()) usable = false;
        if (!usable) continue;
        auto* target = conf.SearchRange(static_cast<IpType>(k));
        if (!target) continue;
        target->Value() = list;
        if (list != _savedRanges[k]) conf.IsScopeChanging()->Value() = true;
    }
}

void PingDialog::_refresh_ranges() {
    WINDOW::ListBox lines(_hwnd, IDC_PING_RANGES);
    lines.ResetContent();
    for (const auto& record : _workingRanges.at(_selected_family())) lines.InsertString(-1, ScopeLine(record));
}

void PingDialog::_clear_ranges() {
    if (!Confirm(L"調査範囲をクリアします。よろしいですか？")) return;
    int t = _selected_family();
    IP::IPScopeRecord local{0, GetLocalNetworkText(static_cast<IpType>(t))};
    auto& list = _workingRanges[t];
    if (list.size() == 1 && list.front() == local) return;
    list = {local};
    _refresh_ranges();
}

void PingDialog::_edit_ranges() {
    int t = _selected_family();
    USHORT family = t == 0 ? AF_INET : t == 1 ? AF_INET6 : 0;
    if (IPScopeDialog::Run(_hwnd, family, _workingRanges[t]) == 1) _refresh_ranges();
}
