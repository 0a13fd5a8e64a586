#pragma once
// The content of the search settings window: a tab control with the
// settings pages, "閉じる" and "検　索". Switching tabs and searching are
// refused while the visible page holds a wrong value.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "settings/pages/SelConfDialog.h"

class SelectDlg : public WINDOW::Dialog {
public:
    using SearchCallback = std::function<void(SelConf&)>;
    using PageFactory = std::function<SelConfDialog*(HINSTANCE, HWND)>;
    struct PageRow {
        std::wstring caption;
        PageFactory factory;
    };

    explicit SelectDlg(HWND hwnd);
    ~SelectDlg() override;

    void SetSearchCallback(SearchCallback callback) { _search = std::move(callback); }
    // The settings the pages were last shown: a search starts from them, so
    // that what the pages do not read (the sub-pages of the other search
    // types) keeps its value instead of falling back to its default.
    void SetShownSettings(std::shared_ptr<ObjectVar> tree) { _shown = std::move(tree); }
    SelConfDialog* Page(int index) const;
    const std::map<int, std::unique_ptr<SelConfDialog>>& Pages() const { return _pages; }

    // The pages: 0 "検索方法", 1 "検索設定".
    static const std::map<int, PageRow>& PageTable();
    // True when no input check runs for a focus that moves to this window.
    bool IsFocusFiltered(HWND newFocus) const;

private:
    INT_PTR OnNotify(HWND, UINT, WPARAM, LPARAM);
    void OnSearch();
    void OnCancel();
    void _place_page(HWND page);
    void _show_current();
    void _show_scroll_bars(bool show);

    std::map<int, std::unique_ptr<SelConfDialog>> _pages;
    SearchCallback _search;
    std::shared_ptr<ObjectVar> _shown;
};
