#pragma once
// The modal address range editor "調査範囲編集": edits a copy of one
// family's range list and writes it back only on confirm.

#include <windows.h>

#include <list>
#include <map>
#include <memory>
#include <string>

#include "foundation/window/Window.h"
#include "settings/SelIPScopeParameterList.h"

// Kind labels of the list lines: 0 "対象", 1 "除外".
const std::map<int, std::wstring>& ScopeKindLabels();
// "<label>  <range>"; an unknown kind throws std::out_of_range.
std::wstring ScopeLine(const IP::IPScopeRecord& record);
// The first two blanks split label and range; an unknown label is kind 0.
IP::IPScopeRecord ScopeRecordFromLine(const std::wstring& line);

class IPScopeDialog : public WINDOW::Dialog {
public:
    IPScopeDialog(HWND hwnd, USHORT family, std::list<IP::IPScopeRecord>* ranges);
    ~IPScopeDialog() override = default;

    // Runs the editor over the owner; 1 after confirming, 0 after cancelling.
    static INT_PTR Run(HWND owner, USHORT family, std::list<IP::IPScopeRecord>& ranges);

    // The number of addresses the records leave must lie in 1..65,536; the
    // failure is thrown as its message text.
    static void CheckCount(USHORT family, const std::list<IP::IPScopeRecord>& records);

private:
    void _update_buttons();
    void _update_selection_fields();
    std::list<IP::IPScopeRecord> _read_lines() const;
    void _add_or_update();
    void _delete();
    void _move(int offset);
    void _confirm();
    void _cancel();
    void _end(INT_PTR result);
    void _report(const std::wstring& message);

    USHORT _family;
    std::list<IP::IPScopeRecord>* _ranges;
    std::unique_ptr<WINDOW::WindowSubclass> _editSubclass;
};
