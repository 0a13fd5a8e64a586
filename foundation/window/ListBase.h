#pragma once
// Combo boxes and list boxes behind one list interface.

#include <windows.h>

#include <list>
#include <string>
#include <utility>

#include "foundation/window/CommonControl.h"

namespace WINDOW {

class ListBase : public CommonControl {
public:
    // The messages of one list kind.
    struct Messages {
        UINT getCount, findString, getCurSel, setCurSel, getTextLen, getText, getItemData, setItemData, insertString,
            deleteString, resetContent, addString;
        bool isCombo;
    };

    ListBase(HWND dialog, int controlId, const Messages& messages) : CommonControl(dialog, controlId), _msg(messages) {}
    ListBase(HWND control, const Messages& messages) : CommonControl(control), _msg(messages) {}
    ~ListBase() override = default;

    virtual int GetCount() const;
    // Index of the first item whose item data equals the value, or -1.
    virtual int FindItemData(LPARAM value) const;
    // Index of the first item that begins with the text (case ignored), or -1.
    virtual int FindString(const std::wstring& text) const;
    virtual int GetCurSel() const;
    virtual void SetCurSel(int index);
    // A combo box gives its edit text for a negative index.
    virtual std::wstring GetText(int index) const;
    virtual LPARAM GetItemData(int index) const;
    virtual void SetItemData(int index, LPARAM value);
    // Index -1 appends; returns the new item's index (negative on failure).
    virtual int InsertString(int index, std::wstring text);
    virtual void DeleteString(int index);
    virtual void ResetContent();
    virtual int AddString(std::wstring text);

    using CommonControl::GetText;

    void MoveItem(int from, int to);
    void ReplaceText(int index, const std::wstring& text, LPARAM itemData);
    void InsertItem(int index, const std::wstring& text, LPARAM itemData);
    void InsertItems(int start, const std::list<std::pair<std::wstring, LPARAM>>& entries);
    std::list<std::wstring> GetTexts() const;

protected:
    LRESULT _send(UINT message, WPARAM wParam, LPARAM lParam) const { return SendMessageW(_hwnd, message, wParam, lParam); }
    Messages _msg;
};

class ComboBox : public ListBase {
public:
    ComboBox(HWND dialog, int controlId) : ListBase(dialog, controlId, kMessages) {}
    explicit ComboBox(HWND control) : ListBase(control, kMessages) {}
    static const Messages kMessages;
};

class ListBox : public ListBase {
public:
    ListBox(HWND dialog, int controlId) : ListBase(dialog, controlId, kMessages) {}
    explicit ListBox(HWND control) : ListBase(control, kMessages) {}
    static const Messages kMessages;
};

}  // namespace WINDOW
