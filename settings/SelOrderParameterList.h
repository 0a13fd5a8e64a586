#pragma once
// The named display-column orders of section "ListViewOrder": each key is an
// order's name, its value the display-item keys joined with ",".

#include "settings/DisplayItems.h"
#include "settings/Parameter.h"

using DisplayOrder = std::pair<std::wstring, std::list<DispItemID>>;

class SelOrderParameterList : public ParameterListBase<DisplayOrder> {
public:
    SelOrderParameterList() : ParameterListBase(L"ListViewOrder") {}
    // Unknown item keys are dropped; an order whose text has no piece at
    // all is skipped.
    void FromString(const KeyTextList& pairs) override;
    KeyTextList ToString() const override;
};
