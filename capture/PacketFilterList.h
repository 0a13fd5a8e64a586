#pragma once
// The condition list of the capture settings window: one row per capture
// condition with a check box, the action, the item and the value. The
// rows are kept in `rows`; the editor changes them and redraws.

#include <windows.h>

#include <vector>

#include "capture/ScopeEntry.h"
#include "foundation/window/CommonControl.h"

class PacketFilterList : public WINDOW::CommonControl {
public:
    // State images of the check boxes.
    static constexpr UINT kUnchecked = 1;
    static constexpr UINT kChecked = 2;

    PacketFilterList(HWND dialog, int controlId) : WINDOW::CommonControl(dialog, controlId) {}
    ~PacketFilterList() override = default;

    // Check boxes, full-row selection and the four columns; only the value
    // column can be resized.
    void Init();
    // Every row afresh from `rows`, all unchecked. A condition whose item or
    // action has no row in its table throws std::out_of_range.
    void Redraw();
    // The checked rows, ascending.
    std::vector<int> GetCheckedIndexes() const;
    // How many conditions have the item.
    int CountItem(int item) const;

    // One row's texts from a condition; its check mark.
    void SetRowTexts(int index, const IP::ScopeEntry& entry);
    void SetChecked(int index, bool checked);
    bool IsChecked(int index) const;
    int GetItemCount() const;

    std::vector<IP::ScopeEntry> rows;
    int headerId = 0;
};
