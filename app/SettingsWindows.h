#pragma once
// The settings windows of the main window: the search settings (kind 7000)
// with the hand-over of its configuration to the search command, and the
// program settings window "その他の設定". Also starts the workgroup list
// cache that the search settings offer names from.

#include <map>
#include <memory>

#include "net/WorkgroupCache.h"
#include "net/WorkgroupSource.h"
#include "settings/pages/SearchSettingsOwner.h"
#include "settings/pages/SetDlg.h"

class MainDlg;
class SubDlg;

namespace APP {

class SettingsWindows : public SearchSettingsOwner {
public:
    explicit SettingsWindows(MainDlg& main);
    ~SettingsWindows() override;

    // Binds the two settings commands (menu items and buttons). A settings
    // file deleted while the program runs is made again before the next
    // save, with the name-lookup settings at their defaults.
    void Install();
    void OpenSearchSettings();
    void OpenProgramSettings();
    // The open search settings window, or null.
    SubDlg* SearchSettings() const;

    // Before the settings are saved: checks the open search settings
    // (a wrong value is reported and false returned) and writes them into
    // the settings file.
    bool StorePages();
    // After the settings were loaded or saved: the open search settings
    // show the settings file.
    void SettingsLoaded();

    // The search command of the main window (MainDlg::FindNet).
    void FindNet(SelConf& conf) override;
    void RegisterSettingsWindow(int kind, WINDOW::Window* window) override { _windows[kind] = window; }
    void UnregisterSettingsWindow(int kind) override { _windows.erase(kind); }

private:
    MainDlg& _main;
    SetDlg _programSettings;
    std::map<int, WINDOW::Window*> _windows;
};

}  // namespace APP
