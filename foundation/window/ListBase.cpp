#include "foundation/window/ListBase.h"

#include <vector>

namespace WINDOW {

const ListBase::Messages ComboBox::kMessages = {CB_GETCOUNT,      CB_FINDSTRING,    CB_GETCURSEL,    CB_SETCURSEL,
                                                CB_GETLBTEXTLEN,  CB_GETLBTEXT,     CB_GETITEMDATA,  CB_SETITEMDATA,
                                                CB_INSERTSTRING,  CB_DELETESTRING,  CB_RESETCONTENT, CB_ADDSTRING,
                                                true};
const ListBase::Messages ListBox::kMessages = {LB_GETCOUNT,     LB_FINDSTRING,    LB_GETCURSEL,    LB_SETCURSEL,
                                               LB_GETTEXTLEN,   LB_GETTEXT,       LB_GETITEMDATA,  LB_SETITEMDATA,
                                               LB_INSERTSTRING, LB_DELETESTRING,  LB_RESETCONTENT, LB_ADDSTRING,
                                               false};

int ListBase::GetCount() const { return _hwnd ? static_cast<int>(_send(_msg.getCount, 0, 0)) : 0; }

int ListBase::FindItemData(LPARAM value) const {
    // Walk the item data: asking the control to find it works only for
    // list boxes that keep no strings.
    const int count = GetCount();
    for (int i = 0; i < count; ++i)
        if (GetItemData(i) == value) return i;
    return -1;
}

int ListBase::FindString(const std::wstring& text) const {
    if (!_hwnd) return -1;
    // Start -1 searches the whole list from the top, item 0 included.
    const LRESULT found = _send(_msg.findString, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.c_str()));
    return found < 0 ? -1 : static_cast<int>(found);
}

int ListBase::GetCurSel() const { return _hwnd ? static_cast<int>(_send(_msg.getCurSel, 0, 0)) : -1; }

void ListBase::SetCurSel(int index) { _send(_msg.setCurSel, static_cast<WPARAM>(index), 0); }

std::wstring ListBase::GetText(int index) const {
    if (!_hwnd) return std::wstring();
    if (index < 0 && _msg.isCombo) return CommonControl::GetText();
    const LRESULT length = _send(_msg.getTextLen, static_cast<WPARAM>(index), 0);
    if (length < 0) return std::wstring();
    std::vector<wchar_t> buf(static_cast<size_t>(length) + 1, L'\0');
    _send(_msg.getText, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buf.data()));
    buf.back() = L'\0';
    return buf.data();
}

LPARAM ListBase::GetItemData(int index) const {
    return _hwnd ? static_cast<LPARAM>(_send(_msg.getItemData, static_cast<WPARAM>(index), 0)) : 0;
}

void ListBase::SetItemData(int index, LPARAM value) { _send(_msg.setItemData, static_cast<WPARAM>(index), value); }

int ListBase::InsertString(int index, std::wstring text) {
    return static_cast<int>(_send(_msg.insertString, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.c_str())));
}

void ListBase::DeleteString(int index) { _send(_msg.deleteString, static_cast<WPARAM>(index), 0); }

void ListBase::ResetContent() { _send(_msg.resetContent, 0, 0); }

int ListBase::AddString(std::wstring text) {
    return static_cast<int>(_send(_msg.addString, 0, reinterpret_cast<LPARAM>(text.c_str())));
}

void ListBase::MoveItem(int from, int to) {
    const LPARAM data = GetItemData(from);
    const std::wstring text = GetText(from);
    DeleteString(from);
    const int index = InsertString(to, text);
    SetItemData(index, data);
    SetCurSel(index);
}

void ListBase::ReplaceText(int index, const std::wstring& text, LPARAM itemData) {
    DeleteString(index);
    const int inserted = InsertString(index, text);
    SetItemData(inserted, itemData);
    SetCurSel(inserted);
}

void ListBase::InsertItem(int index, const std::wstring& text, LPARAM itemData) {
    const int inserted = InsertString(index, text);
    if (inserted >= 0) SetItemData(inserted, itemData);
}

void ListBase::InsertItems(int start, const std::list<std::pair<std::wstring, LPARAM>>& entries) {
    int index = start;
    for (const auto& entry : entries) {
        const int inserted = InsertString(index, entry.first);
        if (inserted >= 0) SetItemData(inserted, entry.second);
        if (index >= 0) ++index;
    }
}

std::list<std::wstring> ListBase::GetTexts() const {
    std::list<std::wstring> texts;
    const int count = GetCount();
    for (int i = 0; i < count; ++i) texts.push_back(GetText(i));
    return texts;
}

}  // namespace WINDOW
