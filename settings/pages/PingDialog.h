#pragma once
// The ping search page: address family, ping time-out, TTL and interval,
// the three ping flags and the address ranges of both families.

#include <list>
#include <map>

#include "settings/pages/SelConfDialog.h"

class PingDialog : public SelConfDialog {
public:
    explicit PingDialog(HWND hwnd);
    void ReadConf(SelConf& conf) override;
    void ShowConf(SelConf& conf) override;

    using RangeMap = std::map<int, std::list<IP::IPScopeRecord>>;
    const RangeMap& WorkingRanges() const { return _workingRanges; }

private:
    int _selected_family() const;
    void _refresh_ranges();
    void _clear_ranges();
    void _edit_ranges();

    RangeMap _savedRanges;
    RangeMap _workingRanges;
};
