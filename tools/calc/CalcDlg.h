#pragma once
// The IP address calculator "IPアドレス範囲計算": a tool window whose tab
// control holds an IPv4 and an IPv6 page. A page takes an address (typed,
// or looked up from a host name) and a prefix length from its linked lists,
// and lists the rows of CalcRows.h in the display form chosen; the rows go
// to the clipboard all at once or one by one from the list's menu.

#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/window/BaseMdiChild.h"
#include "foundation/window/EventMap.h"
#include "foundation/window/Window.h"
#include "tools/calc/CalcRows.h"

class CalcDlg : public BaseMdiChild {
public:
    class TabDialog;

    CalcDlg();
    ~CalcDlg() override;

    // The dialog procedure of template 8000: hands every message to the
    // one calculator's handler map.
    static INT_PTR CALLBACK StaticDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static CalcDlg* Current();

    // The pages while the window is open (IPv4, IPv6), else none.
    TabDialog* Page(size_t index) const { return index < _pages.size() ? _pages[index].get() : nullptr; }
    HWND Tab() const { return _tab; }
    // Shows the page of the selected tab and makes its "計　算" the default
    // button.
    void ShowSelectedTab();

    LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    INT_PTR OnInitDialog(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR OnCommand(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR OnNotify(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR OnDestroy(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    EventMap<int> _events;
    HWND _tab = nullptr;
    std::vector<std::unique_ptr<TabDialog>> _pages;
};

// One page: the input fields, the linked prefix lists, the display form and
// the result list with its rows.
class CalcDlg::TabDialog : public WINDOW::Dialog {
public:
    TabDialog(HWND hwnd, int resultListId);
    ~TabDialog() override;

    // Adds the rows of the address and prefix (the caller has cleared the
    // old ones).
    virtual void Calculate(const SOCKADDR_INET& address, int prefix) = 0;
    virtual USHORT GetFamily() const = 0;
    // The control id of a role; 0xFFFF when the page has none.
    virtual int GetControlId(CalcControl role) const = 0;
    // The role of a control id; CalcControl::None when it has none.
    virtual CalcControl GetControlKind(int id) const = 0;
    virtual int GetDefaultPrefix() const = 0;
    virtual int GetMaxPrefix() const = 0;
    // The linked prefix lists, in order.
    virtual std::vector<CalcControl> GetPrefixCombos() const = 0;
    virtual std::map<CalcControl, std::wstring> GetPrefixTexts(int prefix) const = 0;
    // Padding (IP::PadMode) of the addresses shown and copied.
    virtual int GetDisplayPadMode() const = 0;
    virtual int GetCopyPadMode() const { return GetDisplayPadMode(); }
    // When the address control loses the focus.
    virtual void OnAddressKillFocus() {}

    // A row: label TAB display text in the list; an empty copy text copies
    // the display text.
    void AddResultRow(const std::wstring& label, const std::wstring& display, const std::wstring& copy);
    // One address in the current display form.
    void AddAddressRow(const std::wstring& label, const SOCKADDR_INET& address);
    CalcDisplayFormat DisplayFormat() const { return _format; }
    const std::vector<CALC::CalcRow>& Rows() const { return _rows; }

    // The steps behind the buttons, for the window and its tests.
    void ResolveHostToAddress();
    void ResolveAddressToHost();
    void CalculateInput();
    void ClipAll();
    void ClearResults();
    // Puts the text on the clipboard and tells the user how it went.
    void CopyToClipboard(const std::wstring& text);

    // The address field's text ("" when it is empty) and its replacement.
    virtual std::wstring GetAddressText() const;
    virtual void SetAddressText(const std::wstring& text);

protected:
    HWND Item(CalcControl role) const { return GetDlgItem(_hwnd, GetControlId(role)); }

private:
    INT_PTR OnInitDialog(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void BuildCommandTable();
    void FillPrefixCombos();
    void OnFieldNotify(int id, WORD code, HWND control);
    void OnPrefixComboChange(int id, WORD code);
    void OnCalcButton();
    void OnFormat(CalcDisplayFormat format);
    // The address check of the calculation and of "▲": false after the
    // error box, with the focus on the address.
    bool _check_address();
    LRESULT _on_list_right_button(HWND list, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT _on_list_command(HWND list, UINT message, WPARAM wParam, LPARAM lParam);

    CalcDisplayFormat _format = CALC_FORMAT_ADDRESS;
    std::vector<CALC::CalcRow> _rows;
    std::unique_ptr<WINDOW::WindowSubclass> _listSubclass;
    int _resultListId;
};

class IPv4TabDialog : public CalcDlg::TabDialog {
public:
    explicit IPv4TabDialog(HWND hwnd);

    void Calculate(const SOCKADDR_INET& address, int prefix) override;
    USHORT GetFamily() const override { return AF_INET; }
    int GetControlId(CalcControl role) const override;
    CalcControl GetControlKind(int id) const override;
    int GetDefaultPrefix() const override { return CALC::kIPv4DefaultPrefix; }
    int GetMaxPrefix() const override { return CALC::kIPv4MaxPrefix; }
    std::vector<CalcControl> GetPrefixCombos() const override;
    std::map<CalcControl, std::wstring> GetPrefixTexts(int prefix) const override;
    int GetDisplayPadMode() const override { return CALC::kIPv4DisplayPad; }
    int GetCopyPadMode() const override { return CALC::kIPv4CopyPad; }
    void OnAddressKillFocus() override;

    // The address control (SysIPAddress32) is read and written through its
    // own messages: blank fields read as 0, an empty control as "".
    std::wstring GetAddressText() const override;
    void SetAddressText(const std::wstring& text) override;
};

class IPv6TabDialog : public CalcDlg::TabDialog {
public:
    explicit IPv6TabDialog(HWND hwnd);

    void Calculate(const SOCKADDR_INET& address, int prefix) override;
    USHORT GetFamily() const override { return AF_INET6; }
    int GetControlId(CalcControl role) const override;
    CalcControl GetControlKind(int id) const override;
    int GetDefaultPrefix() const override { return CALC::kIPv6DefaultPrefix; }
    int GetMaxPrefix() const override { return CALC::kIPv6MaxPrefix; }
    std::vector<CalcControl> GetPrefixCombos() const override;
    std::map<CalcControl, std::wstring> GetPrefixTexts(int prefix) const override;
    int GetDisplayPadMode() const override { return CALC::kIPv6DisplayPad; }
    int GetCopyPadMode() const override { return CALC::kIPv6CopyPad; }
};
