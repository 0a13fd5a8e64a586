#pragma once
// A report-style list view of a dialog: cleared and read as text by the
// windows that copy or save what they show.

#include <windows.h>

#include <string>
#include <vector>

#include "foundation/window/CommonControl.h"

namespace WINDOW {

class ListView : public CommonControl {
public:
    ListView(HWND dialog, int controlId) : CommonControl(dialog, controlId), _parent(dialog) {}
    ~ListView() override = default;

    // No items and no columns afterwards.
    void Reset();
    // Every row in display order, one text per header column (each cut to
    // 1023 characters).
    std::vector<std::vector<std::wstring>> GetAllItems() const;
    // The same in the ANSI code page, for the files written from it.
    std::vector<std::vector<std::string>> GetAllItemsAnsi() const;

    // Appends a column; returns its index.
    int AddColumn(const std::wstring& title, int width);
    // Appends a row of cell texts (first cell the item, the rest its
    // sub-items); returns its index.
    int AddRow(const std::vector<std::wstring>& cells, LPARAM data = 0);
    int GetItemCount() const;
    int GetColumnCount() const;

private:
    HWND _parent;
    int _columns = 0;
};

// The whole text of one cell of a list view (no length limit).
std::wstring ListCellText(HWND list, int item, int column);
// Replaces the text of one cell.
void SetListCellText(HWND list, int item, int column, const std::wstring& text);

}  // namespace WINDOW
