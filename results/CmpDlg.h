#pragma once
// The comparison settings window (template 26000 "比較設定"): the source
// (比較元) and destination (比較先) result windows and the key column that
// pairs their rows. It offers only the keys both lists can use, refuses
// lists of different search kinds and keeps the chosen key in [Corvale]
// CompareKey. Ends with 1 (compare: Titles() and Keys()[0]) or 2.

#include <windows.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/window/BaseDlg.h"
#include "foundation/window/CommonControl.h"
#include "results/ResultWindow.h"

class CmpDlg : public BaseDlg {
public:
    // The open result windows: their titles, and the window of a title
    // (null once it has gone).
    struct Windows {
        std::function<std::vector<std::wstring>()> titles;
        std::function<RESULTLIST::ResultWindow*(const std::wstring&)> find;
    };
    explicit CmpDlg(Windows windows);
    ~CmpDlg() override = default;

    // Runs the dialog modal over the owner; 1 compare, 2 closed.
    INT_PTR Run(HINSTANCE instance, HWND owner);
    INT_PTR DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

    // The source title, then the destination title, as far as chosen.
    const std::vector<std::wstring>& Titles() const { return _titles; }
    // The key choice first, then the other keys 0-4.
    const std::vector<int>& Keys() const { return _keys; }
    int KeyChoice() const { return _key; }

    // The radio ids of the keys 0-4, ended by -1.
    static const std::array<int, 6>& CompareKeyRadioIds();

private:
    BOOL _onInit();
    void _onCommand(WPARAM wParam, LPARAM lParam);
    void _onCompare();
    void _close();
    bool _confirmByEnter(WPARAM id);
    void _fillWindowLists();
    void _updateSelection(int changedId);
    bool _checkCommonKeys(std::array<bool, 5>& flags);
    void _updateKeyControls();
    void _end(INT_PTR result);

    Windows _windows;
    std::vector<std::wstring> _titles;
    int _key = 0;
    std::vector<int> _keys;
    HWND _source = nullptr;
    HWND _destination = nullptr;
    std::vector<int> _indices;
    bool _route = false;
    WPARAM _lastCommand = 0;
    std::map<int, std::function<void(unsigned short, LPARAM)>> _commands;
    std::map<int, std::unique_ptr<WINDOW::Button>> _buttons;
};
