#pragma once
// The protocol list of the capture settings window: the names of
// ProtocolNameTable with check boxes, sorted by name ("その他" last).

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "foundation/window/CommonControl.h"

class PacketProtocolList : public WINDOW::CommonControl {
public:
    // Fills the list (list mode, check boxes, all unchecked).
    PacketProtocolList(HWND dialog, int controlId);
    ~PacketProtocolList() override;

    // The checked names in row order.
    std::vector<std::wstring> GetCheckedNames() const;
    void CheckAll(bool checked);
    // Checks exactly the rows whose name is listed; other names are ignored.
    void CheckNames(const std::vector<std::wstring>& names);
    bool IsChecked(int index) const;
    void SetChecked(int index, bool checked);
    int GetItemCount() const;
    std::wstring GetName(int index) const;

    // The names in the order of the rows.
    static std::vector<std::wstring> SortedNames();

private:
    HIMAGELIST _images = nullptr;
};
