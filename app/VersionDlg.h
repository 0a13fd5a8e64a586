#pragma once
// The about box: product name, version from the version resource, a link
// to the product's web page. Enter, the close button, Esc or a click
// anywhere closes it.

#include <windows.h>

#include <string>

#include "foundation/window/BaseDlg.h"

class VersionDlg : public BaseDlg {
public:
    VersionDlg() = default;
    ~VersionDlg() override;

    // Modal, owned by the main window; dialogFont goes to the close button.
    INT_PTR Show(HINSTANCE instance, HWND owner, HFONT dialogFont);
    INT_PTR DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnInitDialog();

    // "ProductVersion" of the version resource of a module (empty when it
    // has none).
    static std::wstring ProductVersion(const std::wstring& modulePath);
    static const wchar_t* WebPage();

private:
    void _end();

    HWND _dialog = nullptr;
    HFONT _titleFont = nullptr;
    HFONT _nameFont = nullptr;
    HFONT _dialogFont = nullptr;
};
