#pragma once
// The condition editor of the capture settings window. It keeps, apart for
// each capture mode, the conditions (addresses, ports, lengths captured or
// left out) and, apart for each IP version, the protocols that pass; it
// shows those of the chosen mode and checks every change before taking it.

#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "capture/PacketFilter.h"
#include "capture/PacketFilterList.h"
#include "capture/PacketProtocolList.h"
#include "capture/ScopeEntry.h"
#include "foundation/window/CommonControl.h"
#include "foundation/window/ListBase.h"
#include "foundation/window/WindowUtil.h"

class FilterPart : public SYSTEM::WindowUtil {
public:
    using CommandMap = std::map<WORD, std::function<void(WORD, LPARAM)>>;
    using NotifyMap = std::map<WORD, std::function<void(LPARAM)>>;

    // Wraps the condition controls of the dialog, fills the item combo and
    // the protocol list and checks "対象".
    explicit FilterPart(HWND dialog);
    ~FilterPart() override = default;

    // The condition set of a mode: 0 IPv4, 1 IPv6 raw sockets, 2 IPv6 NDIS,
    // 3 any other pair (never stored).
    static int SetIndex(int ip, int method);
    // The message of a check's result code for an item ("" for none).
    std::wstring ErrorText(int item, int code) const;

    // Shows the conditions of another mode and the protocols of its IP
    // version. Without `fromSettings` the shown ones are kept first.
    void SetMode(int ip, int method, bool fromSettings);
    void UpdateHint();
    void UpdateButtons(int checkedCount);
    // Whether the conditions leave anything to capture for the IP version.
    bool CheckCapturable(int ip, const std::vector<IP::ScopeEntry>& conditions);

    std::vector<IP::ScopeEntry> GetConditions(int set);
    std::vector<std::wstring> GetProtocols(int ip);

    void BindCommand(CommandMap& commands);
    void BindNotify(NotifyMap& notifications);

    void OnItemChange(WORD code);
    void OnEditFocus(WORD code);
    void OnActionFocus(WORD code);
    void OnRegist();
    void OnDelete();
    void OnSelectAllConditions();
    void OnSelectAllProtocols();
    void OnConditionListNotify(const NMHDR* header);
    void OnProtocolListNotify(const NMHDR* header);

    int ipVersion = 0;
    int captureMethod = 0;
    bool loading = false;
    int currentItem = 0;
    bool editing = false;
    std::map<int, std::vector<IP::ScopeEntry>> conditionSets;
    std::map<int, std::vector<std::wstring>> protocolSets;

    PacketFilterList& ConditionList() { return *_conditionList; }
    PacketProtocolList& ProtocolList() { return *_protocolList; }

private:
    void _fill_items(bool lengthOnly);
    void _set_default(int id);
    int _error(const std::wstring& text);
    int _selected_item() const;
    void _store_conditions();

    HWND _owner;  // receives DM_SETDEFID
    std::shared_ptr<WINDOW::Button> _selectAllConditions;
    std::shared_ptr<PacketFilterList> _conditionList;
    std::shared_ptr<WINDOW::ComboBox> _itemCombo;
    std::shared_ptr<WINDOW::Button> _includeRadio;
    std::shared_ptr<WINDOW::Button> _excludeRadio;
    std::shared_ptr<WINDOW::EditBox> _valueEdit;
    std::shared_ptr<WINDOW::Button> _registButton;
    std::shared_ptr<WINDOW::Button> _deleteButton;
    std::shared_ptr<WINDOW::Button> _selectAllProtocols;
    std::shared_ptr<PacketProtocolList> _protocolList;
    std::shared_ptr<WINDOW::StaticText> _hintText;
    PacketFilterV4 _ipv4Filter;
    PacketFilterV6 _ipv6Filter;
};
