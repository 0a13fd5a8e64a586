#pragma once
// The route search page: target, time-out, TTL and name lookup of section
// "RouteSearch".

#include "settings/pages/SelConfDialog.h"

class RouteDialog : public SelConfDialog {
public:
    explicit RouteDialog(HWND hwnd);
    // Target check first: nothing is written when it fails. The number
    // checks run through Check.
    void ReadConf(SelConf& conf) override;
    void ShowConf(SelConf& conf) override;
};
