#include "settings/pages/DisplayOrderDialog.h"

#include <map>

#include "foundation/window/ListBase.h"
#include "foundation/window/WindowUtil.h"
#include "resources/settings_ids.h"

DisplayOrderDialog::DisplaySet DisplayOrderDialog::DefaultSet() { return {L"表示内容", GetDispItemIDList()}; }

DisplayOrderDialog::DisplayOrderDialog(HWND hwnd) : SelConfDialog(hwnd) {
    SetCommand(IDC_ORDER_NAME, [this](WORD code, LPARAM) {
        if (code == CBN_SELCHANGE) _show_set();
    });
    SetCommand(IDC_ORDER_SHOWN, [this](WORD code, LPARAM) {
        if (code == LBN_SELCHANGE) _update_buttons();
    });
    SetCommand(IDC_ORDER_HIDDEN, [this](WORD code, LPARAM) {
        if (code == LBN_SELCHANGE) _update_buttons();
    });
    SetCommand(IDC_ORDER_SHOW, [this](WORD, LPARAM) { _move_one(IDC_ORDER_HIDDEN, IDC_ORDER_SHOWN); });
    SetCommand(IDC_ORDER_HIDE, [this](WORD, LPARAM) { _move_one(IDC_ORDER_SHOWN, IDC_ORDER_HIDDEN); });
    SetCommand(IDC_ORDER_UP, [this](WORD, LPARAM) { _move_shown(-1); });
    SetCommand(IDC_ORDER_DOWN, [this](WORD, LPARAM) { _move_shown(1); });
    SetCommand(IDC_ORDER_SHOW_ALL, [this](WORD, LPARAM) {
        if (Confirm(L"表示項目を全選択します。\nよろしいですか？")) _move_all(IDC_ORDER_HIDDEN, IDC_ORDER_SHOWN);
    });
    SetCommand(IDC_ORDER_HIDE_ALL, [this](WORD, LPARAM) {
        if (Confirm(L"表示項目を全解除します。\nよろしいですか？")) _move_all(IDC_ORDER_SHOWN, IDC_ORDER_HIDDEN);
    });
    SetCommand(IDC_ORDER_DEFAULT, [this](WORD, LPARAM) {
        if (Confirm(L"表示項目を規定値に戻します。\nよろしいですか？")) _default_order();
    });
    SetCommand(IDC_ORDER_SAVE, [this](WORD, LPARAM) { _save_set(); });
    SetCommand(IDC_ORDER_DELETE, [this](WORD, LPARAM) { _delete_set(); });
    SetCommand(IDC_ORDER_ADD_RESULT, [this](WORD, LPARAM) {
        EnableWindow(GetDlgItem(_hwnd, IDC_ORDER_OVERWRITE), IsDlgButtonChecked(_hwnd, IDC_ORDER_ADD_RESULT) == BST_CHECKED);
    });

    AddNumberCheck(IDC_ORDER_THREADS, 10, 1024,
                   L"同時に実行する検索スレッドの上限スレッド数は\n数値(10～1024)を入力してください。");
    AddNumberCheck(IDC_ORDER_LINES, 1, 256, L"1ページあたりの表示行数の上限行数は数値(1～256)を入力してください。");
    _sets.push_back(DefaultSet());
}

DisplayOrderDialog::~DisplayOrderDialog() {
    _callback = nullptr;
    _sets.clear();
}

std::wstring DisplayOrderDialog::_name() const { return SYSTEM::GetWindowTextString(GetDlgItem(_hwnd, IDC_ORDER_NAME)); }

std::list<DispItemID> DisplayOrderDialog::_shown_ids() const {
    std::list<DispItemID> ids;
    for (const auto& title : WINDOW::ListBox(_hwnd, IDC_ORDER_SHOWN).GetTexts())
        if (const DisplayItemValue* item = FindDisplayItemByTitle(title)) ids.push_back(item->id);
    return ids;
}

void DisplayOrderDialog::Check() {
    SelConfDialog::Check();
    const std::wstring name = _name();
    if (name.empty()) ThrowInputError(_hwnd, IDC_ORDER_NAME, L"表示設定が未入力です。");
    if (name.find_first_of(L"[]=") != std::wstring::npos)
        ThrowInputError(_hwnd, IDC_ORDER_NAME, L"表示設定には [ ] = を含まない文字列を入力してください。");
    // The settings file would drop a leading ";" line as a comment and trim
    // the blanks around a key: such a name would not come back as saved.
    const wchar_t* blanks = L" \t";
    if (name.front() == L';' || wcschr(blanks, name.front()) || wcschr(blanks, name.back()))
        ThrowInputError(_hwnd, IDC_ORDER_NAME,
                        L"表示設定には先頭の ; や前後の空白を含まない文字列を入力してください。");
    if (WINDOW::ListBox(_hwnd, IDC_ORDER_SHOWN).GetCount() == 0)
        ThrowInputError(_hwnd, IDC_ORDER_SHOW, L"表示内容がありません。");
}

void DisplayOrderDialog::ReadConf(SelConf& conf) {
    const std::wstring name = _name();
    const std::list<DispItemID> shown = _shown_ids();
    std::list<DisplayOrder> order{{name, shown}};
    bool exists = false, changed = false;
    for (const auto& [setName, items] : _sets) {
        if (setName == name) {
            exists = true;
            changed = items != shown;
        } else {
            order.emplace_back(setName, items);
        }
    }
    conf.IsDispOverwriting()->Value() = exists;
    conf.IsDispChanged()->Value() = changed;
    conf.IsDispAdding()->Value() = order.size() != _sets.size();
    conf.ListViewOrder()->Value() = order;
    conf.ThreadMax()->Value() = GetNumber(IDC_ORDER_THREADS);
    conf.LineMax()->Value() = GetNumber(IDC_ORDER_LINES);
    conf.AddResult()->Value() = IsDlgButtonChecked(_hwnd, IDC_ORDER_ADD_RESULT) == BST_CHECKED;
    if (conf.AddResult()->Value())
        conf.OverwriteResult()->Value() = IsDlgButtonChecked(_hwnd, IDC_ORDER_OVERWRITE) == BST_CHECKED;
}

void DisplayOrderDialog::ShowConf(SelConf& conf) {
    if (conf.IsDispTemp()->Value()) return;
    _sets.clear();
    for (const auto& [name, items] : conf.ListViewOrder()->Value()) _sets.emplace_back(name, items);
    if (_sets.empty()) _sets.push_back(DefaultSet());
    _fill_names();
    SetNumber(IDC_ORDER_THREADS, conf.ThreadMax()->Value());
    SetNumber(IDC_ORDER_LINES, conf.LineMax()->Value());
    const bool add = conf.AddResult()->Value();
    CheckDlgButton(_hwnd, IDC_ORDER_ADD_RESULT, add ? BST_CHECKED : BST_UNCHECKED);
    EnableWindow(GetDlgItem(_hwnd, IDC_ORDER_OVERWRITE), add);
    CheckDlgButton(_hwnd, IDC_ORDER_OVERWRITE, conf.OverwriteResult()->Value() ? BST_CHECKED : BST_UNCHECKED);
}

void DisplayOrderDialog::_fill_names() {
    WINDOW::ComboBox names(_hwnd, IDC_ORDER_NAME);
    names.ResetContent();
    for (const auto& set : _sets) names.InsertString(-1, std::get<0>(set));
    const std::wstring& first = std::get<0>(_sets.front());
    LRESULT index = SendMessageW(names.Handle(), CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                 reinterpret_cast<LPARAM>(first.c_str()));
    names.SetCurSel(index == CB_ERR ? 0 : static_cast<int>(index));
    _show_set();
}

void DisplayOrderDialog::_show_set() {
    WINDOW::ComboBox names(_hwnd, IDC_ORDER_NAME);
    int selected = names.GetCurSel();
    if (selected < 0) return;
    const std::wstring name = names.GetText(selected);
    const std::list<DispItemID>* items = nullptr;
    for (const auto& set : _sets)
        if (std::get<0>(set) == name) items = &std::get<1>(set);
    if (!items) return;
    WINDOW::ListBox shown(_hwnd, IDC_ORDER_SHOWN), hidden(_hwnd, IDC_ORDER_HIDDEN);
    shown.ResetContent();
    hidden.ResetContent();
    const auto& table = ResultColumnTable();
    for (DispItemID id : *items) shown.InsertString(-1, table.at(static_cast<size_t>(id)).title);
    for (const auto& item : *GetDisplayItemValues()) {
        bool inSet = false;
        for (DispItemID id : *items) inSet = inSet || id == item.id;
        if (!inSet) hidden.InsertString(-1, item.title);
    }
    _update_buttons();
}

void DisplayOrderDialog::_update_buttons() {
    WINDOW::ListBox shown(_hwnd, IDC_ORDER_SHOWN), hidden(_hwnd, IDC_ORDER_HIDDEN);
    const int n = shown.GetCount(), s = shown.GetCurSel(), m = hidden.GetCount(), h = hidden.GetCurSel();
    const std::map<int, bool> states{
        {IDC_ORDER_SHOW_ALL, m >= 1},          {IDC_ORDER_DELETE, true},
        {IDC_ORDER_HIDE, n >= 1 && s >= 0 && s < n}, {IDC_ORDER_DOWN, n >= 1 && s >= 0 && s <= n - 2},
        {IDC_ORDER_HIDE_ALL, n >= 1},          {IDC_ORDER_SHOW, m >= 1 && h >= 0},
        {IDC_ORDER_UP, n >= 1 && s >= 1 && s < n},
    };
    for (const auto& [id, enabled] : states) EnableWindow(GetDlgItem(_hwnd, id), enabled);
}

void DisplayOrderDialog::_move_one(int from, int to) {
    WINDOW::ListBox source(_hwnd, from), target(_hwnd, to);
    int index = source.GetCurSel();
    if (index < 0) return;
    std::wstring text = source.GetText(index);
    source.DeleteString(index);
    int count = source.GetCount();
    if (count > 0) source.SetCurSel(index < count ? index : count - 1);
    target.InsertString(-1, text);
    _update_buttons();
}

void DisplayOrderDialog::_move_all(int from, int to) {
    WINDOW::ListBox source(_hwnd, from), target(_hwnd, to);
    for (const auto& text : source.GetTexts()) target.InsertString(-1, text);
    source.ResetContent();
    _update_buttons();
}

void DisplayOrderDialog::_move_shown(int offset) {
    WINDOW::ListBox shown(_hwnd, IDC_ORDER_SHOWN);
    int index = shown.GetCurSel();
    int to = index + offset;
    if (index < 0 || to < 0 || to >= shown.GetCount()) return;
    shown.MoveItem(index, to);
    _update_buttons();
}

void DisplayOrderDialog::_default_order() {
    WINDOW::ListBox shown(_hwnd, IDC_ORDER_SHOWN), hidden(_hwnd, IDC_ORDER_HIDDEN);
    shown.ResetContent();
    for (const auto& item : *GetDisplayItemValues()) shown.InsertString(-1, item.title);
    hidden.ResetContent();
    _update_buttons();
}

void DisplayOrderDialog::_save_set() {
    try {
        Check();
    } catch (const InputError& report) {
        report();
        return;
    }
    const std::wstring question = L"表示設定 " + _name() + L" を保存します。\nよろしいですか？";
    if (SYSTEM::CenteredMessageBox(_hwnd, question, L"検索設定", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    SelConf conf;
    ReadConf(conf);
    conf.NeedsSearch()->Value() = false;
    _callback(conf);
    ShowConf(conf);
}

void DisplayOrderDialog::_delete_set() {
    const std::wstring name = _name();
    auto it = _sets.begin();
    while (it != _sets.end() && std::get<0>(*it) != name) ++it;
    if (it == _sets.end()) return;
    const std::list<DisplaySet> before = _sets;
    _sets.erase(it);
    if (_sets.empty()) _sets.push_back(DefaultSet());
    SelConf conf;
    conf.NeedsSearch()->Value() = false;
    auto& order = conf.ListViewOrder()->Value();
    order.clear();
    for (const auto& [setName, items] : _sets) order.emplace_back(setName, items);
    conf.IsDispDeleting()->Value() = true;
    _callback(conf);
    // A declined delete leaves the page as it was.
    if (conf.IsDispTemp()->Value()) _sets = before;
    ShowConf(conf);
    _fill_names();
}
