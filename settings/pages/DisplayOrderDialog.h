#pragma once
// The display settings page ("検索設定"): named display-column orders of
// section "ListViewOrder", the number of search threads, the rows per
// result page and how a new search treats the current result list.

#include <functional>
#include <list>
#include <string>
#include <tuple>

#include "settings/pages/SelConfDialog.h"

class DisplayOrderDialog : public SelConfDialog {
public:
    using DisplaySet = std::tuple<std::wstring, std::list<DispItemID>>;
    using SaveCallback = std::function<void(SelConf&)>;

    explicit DisplayOrderDialog(HWND hwnd);
    ~DisplayOrderDialog() override;

    void Check() override;
    void ReadConf(SelConf& conf) override;
    void ShowConf(SelConf& conf) override;

    void SetDisplaySettingsCallback(SaveCallback callback) { _callback = std::move(callback); }
    const std::list<DisplaySet>& Sets() const { return _sets; }

    // The default set "表示内容" with every offered item in table order.
    static DisplaySet DefaultSet();

private:
    void _show_set();
    void _update_buttons();
    void _move_one(int from, int to);
    void _move_all(int from, int to);
    void _move_shown(int offset);
    void _default_order();
    void _save_set();
    void _delete_set();
    void _fill_names();
    std::wstring _name() const;
    std::list<DispItemID> _shown_ids() const;

    std::list<DisplaySet> _sets;
    SaveCallback _callback;
};
