#pragma once
// The result window: an MDI child hosting dialog 2000, a list view with one
// page of a result list and the paging controls under it. It is the list
// view of its SearchResultList: cells written by search workers are queued
// and applied on the window's thread.

#include <windows.h>

#include <atomic>
#include <functional>
#include <map>
#include <unordered_map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/Synchronization.h"
#include "foundation/window/BaseMdiChild.h"
#include "foundation/window/Handover.h"
#include "results/ResultListView.h"
#include "results/CompareResultList.h"
#include "results/ResultWindow.h"
#include "results/SearchResultList.h"
#include "results/SearchTarget.h"

class Searcher;
class HostDlg;

class SearchResultDlg : public BaseMdiChild,
                        public RESULTLIST::ResultWindow,
                        public RESULTLIST::SearchTarget,
                        public RESULTLIST::ResultListView {
public:
    enum : int {
        kTemplate = 2000, kList = 2010, kFirst = 2020, kPrev = 2030, kPage = 2040, kGo = 2050, kCount = 2060,
        kNext = 2070, kLast = 2080, kMenuBase = 24000
    };
    // Written cells are waiting in the queue.
    static constexpr UINT kCellsQueued = WM_APP + 40;

    // `removed` is called with the title once the window is gone, after its
    // window procedure has returned.
    SearchResultDlg(int rowsPerPage, std::wstring title, std::function<void(const std::wstring&)> removed = {});
    // Stops the window's searcher before its list goes.
    ~SearchResultDlg() override;

    // RESULTLIST::ResultWindow and RESULTLIST::SearchTarget
    std::wstring Title() const override { return _title; }
    HWND MdiChildHandle() const override { return _child; }
    int ItemCount() const override;
    bool HasSelection() const override;
    bool CanReacquireMac() const override;

    RESULTLIST::SearchResultList* List() const override { return _list.get(); }
    HWND ListHandle() const override { return _listView; }
    // The list parameters of the list view's items, in item order (this
    // window's thread).
    std::vector<int> ShownLParams() const override;

    // The searcher that works on the shown rows (the MAC re-acquisition).
    // Setting one releases the earlier one; closing the window cancels it,
    // and the window waits for its workers before the list goes.
    void SetSearcher(std::shared_ptr<Searcher> searcher);
    void UpdatePageControls();
    void FitToColumns();
    // Compares this window's list (the destination) with the source
    // window's list by the key choice (CompareResultList) and shows the
    // outcome in colour, sorted by the key. A failure is shown in a box
    // ("比較に失敗しました"); false then.
    bool Compare(SearchResultDlg* source, int key);
    // Undoes the comparison the window holds, if any, and shows the list
    // without it (a search that adds to the list comes next).
    void DropComparison();
    bool HasComparison() const { return _comparison != nullptr; }
    // The answer to a custom-draw notice of the list while it is compared.
    LRESULT OnCustomDraw(NMLVCUSTOMDRAW& draw);
    void GoToPage(int controlId);
    void OnGo();
    void HeaderClick(int subItem);

    // Row commands.
    // 0 IPv4 address, 1 IPv6 address, 2 host name, 3 none.
    int PickHostText(int item, int subItem, std::wstring& host);
    // The popup menu's captions for a click (empty when there is no host).
    std::vector<std::wstring> MenuCaptions(int item, int subItem);
    // Opens the host detail window of the selected row, or activates the
    // one already open for it.
    void ShowHostDetail();
    // Whether the row's texts name a host: an address, a host name or a
    // MAC address that is not a placeholder.
    bool HasHostIdentity(const std::unordered_map<int, std::wstring>& texts) const;
    // The open host detail windows by row.
    const std::map<int, HostDlg*>& DetailWindows() const { return _details; }
    void ShowContextMenu(int item, int subItem, POINT screen);
    // The row (column -1) or one cell as clipboard text.
    std::wstring SelectionText(int item, int column);
    bool CopySelection(int item, int column);
    void RunInCommandPrompt(bool tracert);
    // "/K \"ping <host>\"" for an address or a valid host name only.
    static bool CommandPromptArguments(const std::wstring& host, bool tracert, std::wstring& arguments);
    bool CopyToClipboard(const std::wstring& text);

    // ResultListView (PostCell from any thread, the rest on this thread).
    void PostCell(int lparam, int position, const std::wstring& text, bool allowInsert) override;
    void SetColumns(const std::vector<std::pair<std::wstring, int>>& columns) override;
    void ShowRows(const std::vector<RESULTLIST::PageRow>& rows, int selectLParam) override;
    void Clear() override;
    int SelectedLParam() override;
    void PageChanged() override { UpdatePageControls(); }

    LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
    // Not while a list file is written from or read into the list.
    bool CanClose() override { return !fileWorkBusy; }
    std::atomic<bool> fileWorkBusy{false};
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    // Runs a function on the calling (window) thread once the current
    // message has been handled.
    static void RunLater(std::function<void()> call);

    // Messages from the last load or save.
    std::wstring lastFileMessage;

private:
    struct QueuedCell {
        int lparam;
        int position;
        std::wstring text;
        bool allowInsert;
    };
    INT_PTR _dialogProc(UINT message, WPARAM wParam, LPARAM lParam);
    void _onInit();
    void _layout();
    void _applyQueuedCells();
    int _findItem(int lparam) const;
    void _setItemText(int item, int subItem, const std::wstring& text);
    std::wstring _cellText(int item, int subItem) const;
    bool _readAddressCell(int item, int subItem, std::wstring& out, bool ipv6) const;

    int _rowsPerPage;
    std::wstring _title;
    std::function<void(const std::wstring&)> _removed;
    std::unique_ptr<RESULTLIST::SearchResultList> _list;
    std::shared_ptr<Searcher> _searcher;
    HWND _listView = nullptr;
    // What the list view holds, item by item: its lparam and its texts by
    // column. Only this window changes the items, so a page shown again or a
    // cell written again touches the control only where something differs.
    struct ShownItem {
        int lparam;
        std::vector<std::wstring> texts;
        // Text colours by column (-1: none); empty without a comparison.
        std::vector<long> colours;
    };
    // Released before the list: its undo works on the list's rows.
    std::shared_ptr<RESULTLIST::CompareResultList> _comparison;
    std::vector<ShownItem> _shown;
    int _initialWidth = 0, _initialHeight = 0;
    struct Layout {
        HWND hwnd;
        int id, x, y, w, h;
    };
    std::vector<Layout> _layoutTable;
    std::wstring _hostText;
    std::map<int, HostDlg*> _details;
    std::wstring _menuTargets[8];
    int _clickedColumn = -1;
    int _currentPage = 0, _pageCount = 0;
    WINDOW::Handover<QueuedCell> _cells{kCellsQueued};
};
