#pragma once
// What a result list needs of the list view that shows its current page.
// The result window implements it; the store never sends a window message
// itself, and calls PostCell without holding any of its locks.

#include <string>
#include <utility>
#include <vector>

namespace RESULTLIST {

// One row of a page: its row number and its texts by list-view position.
// With a comparison, `colours` holds the text colour (a COLORREF) of each
// position, or -1 where the cell has none; empty when the row has none.
struct PageRow {
    int lparam = -1;
    std::vector<std::wstring> texts;
    std::vector<long> colours;
};

class ResultListView {
public:
    virtual ~ResultListView() = default;
    // Any thread: a written cell of row `lparam` for list-view position
    // `position` (-1: no shown column). The view applies it on its own
    // thread if the row is then still on the shown page
    // (SearchResultList::PageIndexOf), inserting the item when allowed.
    virtual void PostCell(int lparam, int position, const std::wstring& text, bool allowInsert) = 0;
    // View thread: replaces the columns by these (title, width) in position
    // order, and empties the view.
    virtual void SetColumns(const std::vector<std::pair<std::wstring, int>>& columns) = 0;
    // View thread: replaces the items by the rows of a page and selects the
    // row `selectLParam` when it is among them.
    virtual void ShowRows(const std::vector<PageRow>& rows, int selectLParam) = 0;
    // View thread: empties the view.
    virtual void Clear() = 0;
    // View thread: row number of the selected item, -1 for none.
    virtual int SelectedLParam() = 0;
    // View thread: the page or the row count changed.
    virtual void PageChanged() {}
};

}  // namespace RESULTLIST
