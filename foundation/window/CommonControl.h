#pragma once
// Thin wrappers over the controls of a dialog, each built from the dialog
// and a control id. A missing control gives a null handle, on which every
// operation does nothing.

#include <windows.h>

#include <string>

namespace WINDOW {

class CommonControl {
public:
    CommonControl(HWND dialog, int controlId) : _hwnd(GetDlgItem(dialog, controlId)) {}
    explicit CommonControl(HWND control) : _hwnd(control) {}
    virtual ~CommonControl() = default;

    virtual void Show() { ShowWindow(_hwnd, SW_SHOW); }
    virtual void Hide() { ShowWindow(_hwnd, SW_HIDE); }
    virtual void Enable() { EnableWindow(_hwnd, TRUE); }
    virtual void Disable() { EnableWindow(_hwnd, FALSE); }

    // The control's window text.
    std::wstring GetText() const;
    void SetText(const std::wstring& text) { SetWindowTextW(_hwnd, text.c_str()); }
    HWND Handle() const { return _hwnd; }

protected:
    HWND _hwnd;
};

class Button : public CommonControl {
public:
    using CommonControl::CommonControl;
    void Check() { SendMessageW(_hwnd, BM_SETCHECK, BST_CHECKED, 0); }
    void SetCheck(bool checked) { SendMessageW(_hwnd, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0); }
    bool IsChecked() const { return SendMessageW(_hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED; }
};

class EditBox : public CommonControl {
public:
    using CommonControl::CommonControl;
    // The whole text is one or more decimal digits.
    bool IsNumber() const;
    // The text as a number; 0 when it is not one or does not fit.
    long GetNumber() const;
    void LimitText(int length) { SendMessageW(_hwnd, EM_LIMITTEXT, static_cast<WPARAM>(length), 0); }
};

class StaticText : public CommonControl {
public:
    using CommonControl::CommonControl;
};

}  // namespace WINDOW
