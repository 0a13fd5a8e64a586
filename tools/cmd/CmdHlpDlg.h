#pragma once
// The help window "コマンドのヘルプ" of the command runner: the built-in help
// text of the chosen command (and, for NET and NETSH, of its action), as the
// system program prints it for "/?" or "/help".

#include <windows.h>

#include <string>

#include "foundation/window/BaseMdiChild.h"
#include "foundation/window/EventMap.h"

class CmdHlpDlg : public BaseMdiChild {
public:
    CmdHlpDlg();
    ~CmdHlpDlg() override;

    // Opens the window hidden, or finds the open one; false when it could
    // not be made.
    bool Open(HWND mdiClient, MdiOwner* owner);
    // Runs the help program of `commandLine` and shows what it prints under
    // the title `subject`. False when the program could not be run.
    bool ShowCommandHelp(const std::wstring& commandLine, const std::wstring& subject);
    // Sets the window's width to the help text.
    void FitToText();
    bool IsOpen() const { return _child && IsWindow(_child); }

    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    struct Placement {
        int id;
        RECT rect;
    };
    INT_PTR _on_init(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR _on_size(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR _on_command(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    EventMap<int> _messages;
    Placement _controls[4] = {};
    SIZE _initial{};
};
