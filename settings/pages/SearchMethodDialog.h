#pragma once
// The search method page: the search type of section "Corvale" "FindType"
// and one sub-page per type (workgroup, ping, route), of which only the
// selected one is shown, checked and read.

#include <map>
#include <memory>

#include "settings/pages/SelConfDialog.h"

class SearchMethodDialog : public SelConfDialog {
public:
    explicit SearchMethodDialog(HWND hwnd);
    ~SearchMethodDialog() override;
    void ReadConf(SelConf& conf) override;
    void ShowConf(SelConf& conf) override;

    SelConfDialog* SubPage(int findType) const;

private:
    void _show_only(int findType);
    int _selected_type() const;

    std::map<int, std::unique_ptr<SelConfDialog>> _pages;
};

// The search types and their combo texts, by "FindType".
const std::map<int, std::wstring>& SearchTypeTable();
