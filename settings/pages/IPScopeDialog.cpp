#include "settings/pages/IPScopeDialog.h"

#include <commctrl.h>

#include <vector>

#include "foundation/ScopeExit.h"
#include "foundation/window/EnterKey.h"
#include "foundation/window/ListBase.h"
#include "foundation/window/WindowUtil.h"
#include "net/AddrRange.h"
#include "net/IPAddressScopeFactory.h"
#include "resources/settings_ids.h"

namespace {
constexpr UINT kMaxTargets = 0x10000;
const wchar_t kSeparator[] = L"  ";
}  // namespace

const std::map<int, std::wstring>& ScopeKindLabels() {
    static const std::map<int, std::wstring> labels{{0, L"対象"}, {1, L"除外"}};
    return labels;
}

std::wstring ScopeLine(const IP::IPScopeRecord& record) {
    return ScopeKindLabels().at(record.kind) + kSeparator + record.text;
}

IP::IPScopeRecord ScopeRecordFromLine(const std::wstring& line) {
    IP::IPScopeRecord record;
    size_t at = line.find(kSeparator);
    std::wstring label = at == std::wstring::npos ? line : line.substr(0, at);
    record.text = at == std::wstring::npos ? L"" : line.substr(at + 2);
    for (const auto& [kind, text] : ScopeKindLabels())
        if (text == label) record.kind = kind;
    return record;
}

IPScopeDialog::IPScopeDialog(HWND hwnd, USHORT family, std::list<IP::IPScopeRecord>* ranges)
    : WINDOW::Dialog(hwnd), _family(family), _ranges(ranges) {
    SetMsgHandler(WM_CLOSE, [this](HWND, UINT, WPARAM, LPARAM) -> INT_PTR {
        _cancel();
        return 1;
    });
    SetCommand(IDC_SCOPE_OK, [this](WORD, LPARAM) { _confirm(); });
    SetCommand(IDC_SCOPE_CANCEL, [this](WORD, LPARAM) { _cancel(); });
    SetCommand(IDCANCEL, [this](WORD, LPARAM) { _cancel(); });
    SetCommand(IDC_SCOPE_UP, [this](WORD, LPARAM) { _move(-1); });
    SetCommand(IDC_SCOPE_DOWN, [this](WORD, LPARAM) { _move(1); });
    SetCommand(IDC_SCOPE_DELETE, [this](WORD, LPARAM) { _delete(); });
    SetCommand(IDC_SCOPE_ADD, [this](WORD, LPARAM) { _add_or_update(); });
    SetCommand(IDC_SCOPE_UNSELECT, [this](WORD, LPARAM) {
        SendDlgItemMessageW(_hwnd, IDC_SCOPE_LIST, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        _update_selection_fields();
    });
    SetCommand(IDC_SCOPE_TEXT, [this](WORD code, LPARAM) {
        if (code != EN_CHANGE) return;
        std::vector<SOCKADDR_INET> ends;
        std::wstring text = SYSTEM::GetWindowTextString(GetDlgItem(_hwnd, IDC_SCOPE_TEXT));
        EnableWindow(GetDlgItem(_hwnd, IDC_SCOPE_ADD), IP::ParseAddrRange(_family, text, ends) == IP::RANGE_OK);
    });
    SetCommand(IDC_SCOPE_LIST, [this](WORD code, LPARAM) {
        if (code == LBN_SELCHANGE) _update_selection_fields();
        if (code == LBN_SELCANCEL) _update_buttons();
    });

    WINDOW::ListBox list(hwnd, IDC_SCOPE_LIST);
    for (const auto& record : *_ranges) list.InsertString(-1, ScopeLine(record));
    CheckRadioButton(hwnd, IDC_SCOPE_TARGET, IDC_SCOPE_EXCLUDE, IDC_SCOPE_TARGET);
    _update_selection_fields();
    SYSTEM::WindowUtil::CenterWindow(hwnd, GetParent(hwnd));

    _editSubclass = std::make_unique<WINDOW::WindowSubclass>(hwnd, IDC_SCOPE_TEXT);
    auto setDefault = [hwnd](int id) {
        SendMessageW(hwnd, DM_SETDEFID, 0, 0);
        SendMessageW(hwnd, DM_SETDEFID, static_cast<WPARAM>(id), 0);
    };
    _editSubclass->SubclassEvents().Set(WM_SETFOCUS, [setDefault](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        setDefault(IDC_SCOPE_ADD);
        return DefSubclassProc(h, m, w, l);
    });
    _editSubclass->SubclassEvents().Set(WM_KILLFOCUS, [setDefault](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        setDefault(IDC_SCOPE_OK);
        return DefSubclassProc(h, m, w, l);
    });
}

INT_PTR IPScopeDialog::Run(HWND owner, USHORT family, std::list<IP::IPScopeRecord>& ranges) {
    auto& procedure = WINDOW::WindowT<int>::Procedure();
    std::unique_ptr<IPScopeDialog> object;
    EventMap<int> creation;
    creation.SetDefaultHandler([&](HWND hwnd, UINT message, WPARAM, LPARAM) -> INT_PTR {
        if (message != WM_INITDIALOG || object) return 0;
        procedure.Unregister(&creation);
        object = std::make_unique<IPScopeDialog>(hwnd, family, &ranges);
        return 0;
    });
    procedure.Register(&creation);
    SYSTEM::ScopeExit unregister([&] { procedure.Unregister(&creation); });
    return DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_IPSCOPE), owner,
                           &WINDOW::WindowT<int>::StaticProc, 0);
}

void IPScopeDialog::CheckCount(USHORT family, const std::list<IP::IPScopeRecord>& records) {
    unsigned long long count = 0;
    if (family == AF_INET6) {
        IP::IPAddressScopeFactory<AF_INET6> scope;
        for (const auto& record : records) scope.Add(record.kind, record.text);
        count = scope.GetCount();
    } else {
        IP::IPAddressScopeFactory<AF_INET> scope;
        for (const auto& record : records) scope.Add(record.kind, record.text);
        // Counted in 64 bits: a range that reaches 255.255.255.255 ends
        // (half-open) past the last address.
        for (const auto& range : scope.GetRangeVec()) {
            const unsigned long long first = ntohl(range.start), end = ntohl(range.end);
            count += end > first ? end - first : (1ULL << 32) - first;
        }
    }
    if (count == 0) throw std::wstring(L"設定した調査範囲には検索対象が存在しません。");
    if (count > kMaxTargets) throw std::wstring(L"検索対象のIPアドレス件数は65,536件以下にしてください。");
}

void IPScopeDialog::_update_buttons() {
    WINDOW::ListBox list(_hwnd, IDC_SCOPE_LIST);
    int i = list.GetCurSel(), n = list.GetCount();
    EnableWindow(GetDlgItem(_hwnd, IDC_SCOPE_UP), i >= 1 && i <= n - 1);
    EnableWindow(GetDlgItem(_hwnd, IDC_SCOPE_DOWN), i >= 0 && i < n - 1);
    EnableWindow(GetDlgItem(_hwnd, IDC_SCOPE_DELETE), i >= 0);
    EnableWindow(GetDlgItem(_hwnd, IDC_SCOPE_UNSELECT), i >= 0);
}

void IPScopeDialog::_update_selection_fields() {
    WINDOW::ListBox list(_hwnd, IDC_SCOPE_LIST);
    int i = list.GetCurSel();
    if (i < 0) {
        CheckRadioButton(_hwnd, IDC_SCOPE_TARGET, IDC_SCOPE_EXCLUDE, IDC_SCOPE_TARGET);
        SetDlgItemTextW(_hwnd, IDC_SCOPE_TEXT, L"");
        SetDlgItemTextW(_hwnd, IDC_SCOPE_ADD, L"追　加");
    } else {
        IP::IPScopeRecord record = ScopeRecordFromLine(list.GetText(i));
        CheckRadioButton(_hwnd, IDC_SCOPE_TARGET, IDC_SCOPE_EXCLUDE,
                         record.kind == 1 ? IDC_SCOPE_EXCLUDE : IDC_SCOPE_TARGET);
        SetDlgItemTextW(_hwnd, IDC_SCOPE_TEXT, record.text.c_str());
        SetDlgItemTextW(_hwnd, IDC_SCOPE_ADD, L"更　新");
    }
    _update_buttons();
}

std::list<IP::IPScopeRecord> IPScopeDialog::_read_lines() const {
    std::list<IP::IPScopeRecord> records;
    for (const auto& line : WINDOW::ListBox(_hwnd, IDC_SCOPE_LIST).GetTexts())
        records.push_back(ScopeRecordFromLine(line));
    return records;
}

void IPScopeDialog::_report(const std::wstring& message) {
    SYSTEM::CenteredMessageBox(_hwnd, message, MB_ICONERROR);
    SetFocus(GetDlgItem(_hwnd, IDC_SCOPE_TEXT));
}

void IPScopeDialog::_add_or_update() {
    try {
        IP::IPScopeRecord edited;
        edited.kind = IsDlgButtonChecked(_hwnd, IDC_SCOPE_TARGET) == BST_CHECKED ? 0 : 1;
        edited.text = SYSTEM::GetWindowTextString(GetDlgItem(_hwnd, IDC_SCOPE_TEXT));
        std::list<IP::IPScopeRecord> working = _read_lines();
        WINDOW::ListBox list(_hwnd, IDC_SCOPE_LIST);
        int selected = list.GetCurSel();
        if (selected < 0) {
            for (const auto& record : working)
                if (record == edited) throw std::wstring(L"入力した設定は既に存在します。");
            working.push_back(edited);
        } else {
            IP::IPScopeRecord old = ScopeRecordFromLine(list.GetText(selected));
            for (auto& record : working) {
                if (record == old) {
                    record = edited;
                    break;
                }
            }
        }
        CheckCount(_family, working);
        if (selected < 0) {
            list.InsertString(-1, ScopeLine(edited));
        } else {
            if (!SYSTEM::ConfirmOnEnterKey(L"設定を更新します。よろしいですか？", _hwnd)) return;
            list.ReplaceText(selected, ScopeLine(edited), list.GetItemData(selected));
            list.SetCurSel(selected);
        }
        _update_selection_fields();
    } catch (const std::wstring& message) {
        _report(message);
    }
}

void IPScopeDialog::_delete() {
    try {
        if (!SYSTEM::ConfirmOnEnterKey(L"選択した設定を削除します。よろしいですか？", _hwnd)) return;
        WINDOW::ListBox list(_hwnd, IDC_SCOPE_LIST);
        int i = list.GetCurSel();
        if (i < 0) throw std::wstring(L"予期しないエラーが発生しました。");
        list.DeleteString(i);
        int n = list.GetCount();
        if (n > 0) list.SetCurSel(i < n ? i : n - 1);
        _update_selection_fields();
    } catch (const std::wstring& message) {
        _report(message);
    }
}

void IPScopeDialog::_move(int offset) {
    WINDOW::ListBox list(_hwnd, IDC_SCOPE_LIST);
    int i = list.GetCurSel();
    int to = i + offset;
    if (i < 0 || to < 0 || to >= list.GetCount()) return;
    list.MoveItem(i, to);
    list.SetCurSel(to);
    _update_buttons();
}

void IPScopeDialog::_confirm() {
    if (!SYSTEM::ConfirmOnEnterKey(L"編集した調査範囲を確定します。よろしいですか？", _hwnd)) return;
    *_ranges = _read_lines();
    _end(1);
}

void IPScopeDialog::_cancel() {
    if (!SYSTEM::ConfirmOnEnterKey(L"キャンセルします。よろしいですか？", _hwnd)) return;
    _end(0);
}

void IPScopeDialog::_end(INT_PTR result) {
    _editSubclass.reset();
    EndDialog(_hwnd, result);
}
