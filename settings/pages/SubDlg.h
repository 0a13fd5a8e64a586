#pragma once
// The search settings window: an MDI child that hosts the page host,
// hands its searches to the main window and offers the main window to
// load, save and check all pages.

#include <functional>
#include <memory>

#include "foundation/window/Window.h"
#include "settings/ValueTree.h"
#include "settings/pages/SearchSettingsOwner.h"

class SelectDlg;

class SubDlg : public WINDOW::MDIChildWindow {
public:
    using TreeCallback = std::function<void(std::shared_ptr<ObjectVar>)>;

    SubDlg(HWND hwnd, SearchSettingsOwner* owner, int kind);
    ~SubDlg() override;

    // Opens the window of the kind (7000) as an MDI child; the object
    // deletes itself when its window is destroyed.
    static SubDlg* Open(SearchSettingsOwner* owner, HWND mdiClient = nullptr, int kind = 7000);

    // Shows the settings of the tree on every page.
    void LoadConf(const std::shared_ptr<ObjectVar>& tree) { _load(tree); }
    // Reads every page into the tree.
    void SaveConf(const std::shared_ptr<ObjectVar>& tree) { _save(tree); }
    // Checks every page; a failed check is thrown as the page's report.
    void CheckConf() { _check(); }

    SelectDlg* Host() const { return _host; }

    // Shows a scroll bar of the MDI client where a child reaches beyond its
    // edge, hides it otherwise.
    static void UpdateClientScrollBars(HWND mdiClient);

private:
    LRESULT OnCreate(HWND, UINT, WPARAM, LPARAM);
    LRESULT OnDestroy(HWND, UINT, WPARAM, LPARAM);
    LRESULT OnQuery(HWND, UINT, WPARAM, LPARAM);
    SelectDlg* _create_host(int kind);

    SearchSettingsOwner* _owner;
    int _kind;
    bool _registered = false;
    SelectDlg* _host = nullptr;
    TreeCallback _load;
    TreeCallback _save;
    std::function<void()> _check;
    bool _resizable = false;
};
