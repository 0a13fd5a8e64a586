#include "capture/FilterPart.h"

#include <commctrl.h>

#include <algorithm>

#include "foundation/window/EnterKey.h"
#include "resources/capture_settings_ids.h"

namespace {

constexpr wchar_t kRegistCaption[] = L"登　録";
constexpr wchar_t kUpdateCaption[] = L"更　新";
constexpr wchar_t kNothingToCapture[] = L"キャプチャ可能な条件がありません。";
constexpr size_t kMaxPerItem = 10;

bool IsAddressItem(int item) { return item == FILTER_SRCIP || item == FILTER_DSTIP; }

std::wstring Replaced(std::wstring text, const std::wstring& value) {
    const size_t at = text.find(L"%s");
    if (at != std::wstring::npos) text.replace(at, 2, value);
    return text;
}

}  // namespace

int FilterPart::SetIndex(int ip, int method) {
    if (ip == 0) return 0;
    if (ip == 1 && method == 0) return 1;
    if (ip == 1 && method == 1) return 2;
    return 3;
}

FilterPart::FilterPart(HWND dialog) : SYSTEM::WindowUtil(dialog), _owner(dialog) {
    _selectAllConditions = std::make_shared<WINDOW::Button>(dialog, IDC_PCS_ALL_CONDITIONS);
    _conditionList = std::make_shared<PacketFilterList>(dialog, IDC_PCS_CONDITIONS);
    _itemCombo = std::make_shared<WINDOW::ComboBox>(dialog, IDC_PCS_ITEM);
    _includeRadio = std::make_shared<WINDOW::Button>(dialog, IDC_PCS_INCLUDE);
    _excludeRadio = std::make_shared<WINDOW::Button>(dialog, IDC_PCS_EXCLUDE);
    _valueEdit = std::make_shared<WINDOW::EditBox>(dialog, IDC_PCS_VALUE);
    _registButton = std::make_shared<WINDOW::Button>(dialog, IDC_PCS_REGIST);
    _deleteButton = std::make_shared<WINDOW::Button>(dialog, IDC_PCS_DELETE);
    _selectAllProtocols = std::make_shared<WINDOW::Button>(dialog, IDC_PCS_ALL_PROTOCOLS);
    _hintText = std::make_shared<WINDOW::StaticText>(dialog, IDC_PCS_HINT);
    _conditionList->Init();
    _includeRadio->Check();
    _fill_items(false);
    _itemCombo->SetCurSel(0);
    _protocolList = std::make_shared<PacketProtocolList>(dialog, IDC_PCS_PROTOCOLS);
    currentItem = 0;
    UpdateHint();
}

void FilterPart::_fill_items(bool lengthOnly) {
    _itemCombo->ResetContent();
    if (lengthOnly) {
        _itemCombo->InsertItem(0, FilterItemTable().at(FILTER_LEN).first, FILTER_LEN);
        return;
    }
    for (const auto& [item, names] : FilterItemTable()) _itemCombo->InsertItem(item, names.first, item);
}

int FilterPart::_selected_item() const {
    const int selection = _itemCombo->GetCurSel();
    return selection < 0 ? -1 : static_cast<int>(_itemCombo->GetItemData(selection));
}

void FilterPart::_set_default(int id) {
    SendMessageW(_owner, DM_SETDEFID, 0, 0);
    SendMessageW(_owner, DM_SETDEFID, static_cast<WPARAM>(id), 0);
}

int FilterPart::_error(const std::wstring& text) {
    if (text.empty()) return 0;
    const int answer = MessageBox(text, nullptr, MB_ICONERROR);
    SetFocus(_valueEdit->Handle());
    return answer;
}

void FilterPart::_store_conditions() { conditionSets[SetIndex(ipVersion, captureMethod)] = _conditionList->rows; }

std::wstring FilterPart::ErrorText(int item, int code) const {
    const auto found = FilterItemTable().find(item);
    if (found == FilterItemTable().end()) return L"";
    const std::wstring& name = found->second.first;
    if (IsAddressItem(item)) {
        if (code == FILTER_MALFORMED) return name + L"には正しいIPアドレス形式で入力してください。";
        if (code == FILTER_REVERSED) return L"終了アドレスは開始アドレスより後の値を入力してください";
        if (code == FILTER_BAD_PREFIX)
            return Replaced(L"プレフィックス長は%sの範囲内で入力してください。", ipVersion == 0 ? L"1～32" : L"1～128");
        return L"";
    }
    if (item == FILTER_SRCPORT || item == FILTER_DSTPORT) {
        if (code == FILTER_MALFORMED) return name + L"には0から65535の数値を入力してください。";
        if (code == FILTER_REVERSED) return L"終了値は開始値より大きい値を入力してください";
        return L"";
    }
    if (code == FILTER_MALFORMED) return L"パケット長には1から65535の数値を入力してください。";
    if (code == FILTER_REVERSED) return L"終了値は開始値より大きい値を入力してください";
    return L"";
}

void FilterPart::UpdateHint() {
    _hintText->SetText(IsAddressItem(_selected_item())
                           ? L"プレフィックス、[開始値-終了値]で連続する値を指定することができます"
                           : L"[開始値-終了値]で連続する値を指定することができます");
}

void FilterPart::UpdateButtons(int checkedCount) {
    _selectAllConditions->Enable();
    _selectAllConditions->SetCheck(false);
    if (_conditionList->rows.empty()) {
        _selectAllConditions->Disable();
    } else {
        _selectAllConditions->SetCheck(checkedCount == static_cast<int>(_conditionList->rows.size()));
    }
    if (checkedCount == 0) {
        _registButton->Enable();
        _deleteButton->Disable();
        _registButton->SetText(kRegistCaption);
        editing = false;
    } else if (checkedCount == 1) {
        _registButton->Enable();
        _deleteButton->Enable();
        _registButton->SetText(kUpdateCaption);
        editing = true;
    } else {
        _registButton->Disable();
        _deleteButton->Enable();
    }
}

bool FilterPart::CheckCapturable(int ip, const std::vector<IP::ScopeEntry>& conditions) {
    auto copy = conditions;
    if (ip == 0) {
        _ipv4Filter.Reset();
        return _ipv4Filter.Apply(copy);
    }
    if (ip == 1) {
        _ipv6Filter.Reset();
        return _ipv6Filter.Apply(copy);
    }
    return false;
}

std::vector<IP::ScopeEntry> FilterPart::GetConditions(int set) { return conditionSets[set]; }
std::vector<std::wstring> FilterPart::GetProtocols(int ip) { return protocolSets[ip]; }

void FilterPart::SetMode(int ip, int method, bool fromSettings) {
    if (!fromSettings) {
        _store_conditions();
        protocolSets[ipVersion] = _protocolList->GetCheckedNames();
    }
    const int oldSet = SetIndex(ipVersion, captureMethod), newSet = SetIndex(ip, method);
    if (oldSet != newSet && (oldSet == 1 || newSet == 1)) {
        // IPv6 through raw sockets filters by length only.
        const bool lengthOnly = newSet == 1;
        _fill_items(lengthOnly);
        if (lengthOnly) {
            _protocolList->Disable();
            _selectAllProtocols->Disable();
        } else {
            _protocolList->Enable();
            _selectAllProtocols->Enable();
        }
        _itemCombo->SetCurSel(0);
        const int item = _selected_item();
        if (item != currentItem) {
            currentItem = item;
            UpdateHint();
        }
    }
    ipVersion = ip;
    captureMethod = method;
    loading = true;
    _conditionList->rows = conditionSets.count(newSet) ? conditionSets[newSet] : std::vector<IP::ScopeEntry>();
    _conditionList->Redraw();
    // Each IP version shows its own protocol selection (also when the user
    // switches, not only when the settings are loaded).
    _protocolList->CheckAll(false);
    const auto& names = protocolSets[ip];
    _protocolList->CheckNames(names);
    _selectAllProtocols->SetCheck(names.size() == ProtocolNameTable().size());
    UpdateButtons(static_cast<int>(_conditionList->GetCheckedIndexes().size()));
    loading = false;
    _valueEdit->SetText(L"");
}

void FilterPart::BindCommand(CommandMap& commands) {
    commands[IDC_PCS_ITEM] = [this](WORD code, LPARAM) { OnItemChange(code); };
    commands[IDC_PCS_REGIST] = [this](WORD, LPARAM) { OnRegist(); };
    commands[IDC_PCS_DELETE] = [this](WORD, LPARAM) { OnDelete(); };
    commands[IDC_PCS_VALUE] = [this](WORD code, LPARAM) { OnEditFocus(code); };
    commands[IDC_PCS_ALL_CONDITIONS] = [this](WORD, LPARAM) { OnSelectAllConditions(); };
    commands[IDC_PCS_ALL_PROTOCOLS] = [this](WORD, LPARAM) { OnSelectAllProtocols(); };
    commands[IDC_PCS_INCLUDE] = [this](WORD code, LPARAM) { OnActionFocus(code); };
    commands[IDC_PCS_EXCLUDE] = [this](WORD code, LPARAM) { OnActionFocus(code); };
}

void FilterPart::BindNotify(NotifyMap& notifications) {
    notifications[IDC_PCS_CONDITIONS] = [this](LPARAM lParam) {
        OnConditionListNotify(reinterpret_cast<const NMHDR*>(lParam));
    };
    notifications[IDC_PCS_PROTOCOLS] = [this](LPARAM lParam) {
        OnProtocolListNotify(reinterpret_cast<const NMHDR*>(lParam));
    };
}

void FilterPart::OnItemChange(WORD code) {
    if (code == CBN_SETFOCUS) _set_default(IDC_PCS_REGIST);
    else if (code == CBN_KILLFOCUS) _set_default(IDC_PCS_CLOSE);
    const int item = _selected_item();
    if (item != currentItem) {
        currentItem = item;
        UpdateHint();
    }
}

void FilterPart::OnEditFocus(WORD code) {
    if (code == EN_SETFOCUS) _set_default(IDC_PCS_REGIST);
    else if (code == EN_KILLFOCUS) _set_default(IDC_PCS_CLOSE);
}

void FilterPart::OnActionFocus(WORD code) {
    if (code == BN_SETFOCUS) _set_default(IDC_PCS_REGIST);
    else if (code == BN_KILLFOCUS) _set_default(IDC_PCS_CLOSE);
}

void FilterPart::OnRegist() {
    std::wstring question = L"条件を変更します。よろしいですか？";
    const auto checked = _conditionList->GetCheckedIndexes();
    if (checked.size() > 1) return;
    const bool adding = !editing || checked.empty();
    if (adding) question = L"条件を登録します。よろしいですか？";

    const int item = _selected_item();
    const int action = _includeRadio->IsChecked() ? FILTER_INCLUDE : FILTER_EXCLUDE;
    std::wstring value = _valueEdit->GetText();
    const auto name = FilterItemTable().find(item);
    if (name == FilterItemTable().end()) return;
    if (value.empty()) {
        _error(name->second.first + L"が未入力です。");
        return;
    }
    const int code = ipVersion == 0 ? PacketFilterV4::Validate(item, value) : PacketFilterV6::Validate(item, value);
    if (code != FILTER_OK) {
        _error(ErrorText(item, code));
        return;
    }
    auto& rows = _conditionList->rows;
    int changing = -1;
    if (adding) {
        if (static_cast<size_t>(_conditionList->CountItem(item)) >= kMaxPerItem) {
            _error(Replaced(L"設定可能な%sの条件は最大10件です。", name->second.first));
            return;
        }
    } else {
        changing = checked.front();
    }
    const IP::ScopeEntry entry{item, action, value};
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].item != item || rows[i].action != action) continue;
        const bool same = ipVersion == 0 ? _ipv4Filter.IsSameCondition(rows[i], entry)
                                         : _ipv6Filter.IsSameCondition(rows[i], entry);
        if (!same) continue;
        if (static_cast<int>(i) != changing) {
            _error(L"同一条件が存在します。");
            return;
        }
        break;
    }
    auto candidate = rows;
    if (adding) candidate.push_back(entry);
    else candidate[static_cast<size_t>(changing)] = entry;
    if (!CheckCapturable(ipVersion, candidate)) {
        _error(kNothingToCapture);
        return;
    }
    if (!SYSTEM::ConfirmOnEnterKey(question, _hwnd)) return;

    if (adding) {
        rows.push_back(entry);
        loading = true;
        _conditionList->Redraw();
        loading = false;
        UpdateButtons(0);
    } else {
        rows[static_cast<size_t>(changing)] = entry;
        _conditionList->SetRowTexts(changing, entry);
        _conditionList->SetChecked(changing, false);
        UpdateButtons(static_cast<int>(_conditionList->GetCheckedIndexes().size()));
    }
    _store_conditions();
    _valueEdit->SetText(L"");
}

void FilterPart::OnDelete() {
    const auto checked = _conditionList->GetCheckedIndexes();
    if (checked.empty()) return;
    auto& rows = _conditionList->rows;
    std::vector<IP::ScopeEntry> remaining;
    for (size_t i = 0; i < rows.size(); ++i)
        if (std::find(checked.begin(), checked.end(), static_cast<int>(i)) == checked.end()) remaining.push_back(rows[i]);
    if (!CheckCapturable(ipVersion, remaining)) {
        _error(kNothingToCapture);
        return;
    }
    if (!SYSTEM::ConfirmOnEnterKey(L"選択した条件を削除します。よろしいですか？", _hwnd)) return;

    HWND list = _conditionList->Handle();
    loading = true;
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    for (auto it = checked.rbegin(); it != checked.rend(); ++it) {
        SendMessageW(list, LVM_DELETEITEM, static_cast<WPARAM>(*it), 0);
        if (static_cast<size_t>(*it) < rows.size()) rows.erase(rows.begin() + *it);
    }
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
    UpdateWindow(list);
    loading = false;
    _store_conditions();
    UpdateButtons(0);
    _valueEdit->SetText(L"");
}

void FilterPart::OnSelectAllConditions() {
    const bool on = _selectAllConditions->IsChecked();
    loading = true;
    for (int i = 0; i < _conditionList->GetItemCount(); ++i) _conditionList->SetChecked(i, on);
    UpdateButtons(static_cast<int>(_conditionList->GetCheckedIndexes().size()));
    loading = false;
}

void FilterPart::OnSelectAllProtocols() {
    loading = true;
    _protocolList->CheckAll(_selectAllProtocols->IsChecked());
    loading = false;
    protocolSets[ipVersion] = _protocolList->GetCheckedNames();
}

namespace {

bool BecameChecked(const NMLISTVIEW& change) {
    return (change.uNewState & LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2) &&
           (change.uOldState & LVIS_STATEIMAGEMASK) != INDEXTOSTATEIMAGEMASK(2) &&
           ((change.uNewState ^ change.uOldState) & LVIS_SELECTED) == 0;
}

void SelectRow(HWND list, int row) {
    LVITEMW item{};
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

// Whether the click hit the row's check box (the list view toggles it itself).
bool OnCheckBox(HWND list, const NMITEMACTIVATE& click) {
    LVHITTESTINFO hit{};
    hit.pt = click.ptAction;
    SendMessageW(list, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit));
    return (hit.flags & LVHT_ONITEMSTATEICON) != 0;
}

}  // namespace

void FilterPart::OnConditionListNotify(const NMHDR* header) {
    if (!header) return;
    HWND list = _conditionList->Handle();
    if (header->code == LVN_ITEMCHANGED) {
        const auto& change = *reinterpret_cast<const NMLISTVIEW*>(header);
        if (!(change.uChanged & LVIF_STATE) || loading) return;
        if (change.iItem >= 0 && BecameChecked(change)) SelectRow(list, change.iItem);
        const auto checked = _conditionList->GetCheckedIndexes();
        if (checked.size() == 1 && static_cast<size_t>(checked.front()) < _conditionList->rows.size()) {
            const IP::ScopeEntry& entry = _conditionList->rows[static_cast<size_t>(checked.front())];
            const int position = _itemCombo->FindItemData(entry.item);
            if (position >= 0) _itemCombo->SetCurSel(position);
            if (_selected_item() != currentItem) {
                currentItem = _selected_item();
                UpdateHint();
            }
            _includeRadio->SetCheck(entry.action == FILTER_INCLUDE);
            _excludeRadio->SetCheck(entry.action != FILTER_INCLUDE);
            _valueEdit->SetText(entry.text);
        }
        UpdateButtons(static_cast<int>(checked.size()));
    } else if (header->code == NM_CLICK) {
        const auto& click = *reinterpret_cast<const NMITEMACTIVATE*>(header);
        if (click.iItem < 0 || click.iSubItem <= 0 || OnCheckBox(list, click)) return;
        _conditionList->SetChecked(click.iItem, !_conditionList->IsChecked(click.iItem));
    }
}

void FilterPart::OnProtocolListNotify(const NMHDR* header) {
    if (!header) return;
    HWND list = _protocolList->Handle();
    if (header->code == LVN_ITEMCHANGED) {
        const auto& change = *reinterpret_cast<const NMLISTVIEW*>(header);
        if (!(change.uChanged & LVIF_STATE) || loading) return;
        if (change.iItem >= 0 && BecameChecked(change)) SelectRow(list, change.iItem);
        const auto names = _protocolList->GetCheckedNames();
        _selectAllProtocols->SetCheck(static_cast<int>(names.size()) == _protocolList->GetItemCount());
        protocolSets[ipVersion] = names;
    } else if (header->code == NM_CLICK) {
        const auto& click = *reinterpret_cast<const NMITEMACTIVATE*>(header);
        if (click.iItem < 0 || OnCheckBox(list, click)) return;
        const UINT state = static_cast<UINT>(SendMessageW(list, LVM_GETITEMSTATE, static_cast<WPARAM>(click.iItem), LVIS_SELECTED));
        if (state & LVIS_SELECTED) _protocolList->SetChecked(click.iItem, !_protocolList->IsChecked(click.iItem));
    }
}
