#pragma once
// Base of the modal and modeless dialogs that handle their messages in one
// virtual dialog procedure.

#include <windows.h>

#include "foundation/window/WindowBase.h"

class BaseDlg : public WindowBase {
public:
    // The WM_INITDIALOG parameter that StaticDialogProc expects.
    struct InitParam {
        BaseDlg* object;
        LPARAM param;
    };

    BaseDlg() = default;
    ~BaseDlg() override = default;

    virtual INT_PTR DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) = 0;

    // Binds the dialog to the object from {object, parameter}, centres it on
    // its monitor and hands every message to DialogProc, WM_INITDIALOG with
    // the caller's parameter.
    static INT_PTR CALLBACK StaticDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    // DialogBoxParamW through StaticDialogProc; returns the modal result.
    INT_PTR DoModal(HINSTANCE instance, int templateId, HWND owner, LPARAM param = 0);
    // CreateDialogParamW through StaticDialogProc.
    HWND CreateModeless(HINSTANCE instance, int templateId, HWND owner, LPARAM param = 0);

    INT_PTR ModalResult() const { return _modalResult; }
    HWND Owner() const { return _owner; }

protected:
    INT_PTR _modalResult = 0;
    HWND _owner = nullptr;
    HINSTANCE _instance = nullptr;
};
