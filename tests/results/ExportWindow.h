#pragma once
// A result window stand-in for the exports: a list, a hidden list view
// whose columns carry the list's titles, and the number of items the window
// says it shows.

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "results/ResultWindow.h"
#include "results/SearchResultList.h"

namespace TESTS {

class ExportWindow : public RESULTLIST::ResultWindow {
public:
    ExportWindow(RESULTLIST::SearchResultList* list, const std::vector<std::wstring>& titles, int items = 1)
        : _list(list), _items(items) {
        INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_LISTVIEW_CLASSES};
        InitCommonControlsEx(&icc);
        _view = CreateWindowExW(0, WC_LISTVIEWW, L"", WS_POPUP | LVS_REPORT, 0, 0, 400, 200, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
        for (size_t i = 0; i < titles.size(); ++i) {
            LVCOLUMNW column{};
            column.mask = LVCF_TEXT | LVCF_WIDTH;
            column.cx = 80;
            column.pszText = const_cast<wchar_t*>(titles[i].c_str());
            SendMessageW(_view, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
        }
    }
    ~ExportWindow() override {
        if (_view) DestroyWindow(_view);
    }
    ExportWindow(const ExportWindow&) = delete;
    ExportWindow& operator=(const ExportWindow&) = delete;

    std::wstring Title() const override { return L"検索結果1"; }
    HWND MdiChildHandle() const override { return nullptr; }
    int ItemCount() const override { return _items; }
    bool HasSelection() const override { return false; }
    bool CanReacquireMac() const override { return false; }
    RESULTLIST::SearchResultList* List() const override { return _list; }
    HWND ListHandle() const override { return _view; }

private:
    RESULTLIST::SearchResultList* _list;
    int _items;
    HWND _view = nullptr;
};

// The titles of the shown columns of a list, in list-view order.
inline std::vector<std::wstring> ShownTitles(const RESULTLIST::SearchResultList& list) {
    std::vector<std::wstring> titles;
    for (int column : list.GetShownColumns()) titles.push_back(list.titles[column]);
    return titles;
}

}  // namespace TESTS
