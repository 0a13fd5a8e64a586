#include "app/SettingsWindows.h"

#include "app/MainDlg.h"
#include "app/MainToolbar.h"
#include "app/SettingsCheck.h"
#include "foundation/Trace.h"
#include "foundation/window/Window.h"
#include "resources/resource_ids.h"
#include "settings/IniFile.h"
#include "settings/pages/SelConfDialog.h"
#include "settings/pages/SubDlg.h"

namespace APP {

SettingsWindows::SettingsWindows(MainDlg& main)
    : _main(main),
      _programSettings(
          [this] {
              // The saved programs become the main window's viewers too.
              Viewers().editor = SYSTEM::GetEditorPath();
              Viewers().browser = SYSTEM::GetBrowserPath();
              _main.ResizeToolbar();
          },
          IDI_OTHER_SETTINGS) {}

SettingsWindows::~SettingsWindows() {
    SYSTEM::SetMissingSettingsFileHandler(nullptr);
    IP::WorkgroupSourceSlot::Set(nullptr);
    IP::WorkgroupCache::StopGlobal();
}

void SettingsWindows::Install() {
    try {
        IP::WorkgroupCache::StartGlobal();
    } catch (const std::exception&) {
        CV_TRACE(L"APP::SettingsWindows::Install", L"The workgroup list cache did not start.");
    }
    IP::WorkgroupSourceSlot::Set(
        std::make_shared<IP::WorkgroupCacheSource<IP::WorkgroupCache>>(IP::WorkgroupCache::Global()));
    SYSTEM::SetMissingSettingsFileHandler([] { LoadLookupSettingsFromFile(); });
    _main.BindCommand({IDM_SEARCH_SETTINGS, IDT_SEARCH_SETTINGS}, [this](WORD, LPARAM) { OpenSearchSettings(); });
    _main.BindCommand({IDM_OTHER_SETTINGS, IDT_OTHER_SETTINGS}, [this](WORD, LPARAM) { OpenProgramSettings(); });
}

SubDlg* SettingsWindows::SearchSettings() const {
    auto it = _windows.find(7000);
    return it == _windows.end() ? nullptr : dynamic_cast<SubDlg*>(it->second);
}

void SettingsWindows::OpenSearchSettings() {
    HWND client = WINDOW::GetMdiClient();
    if (SubDlg* open = SearchSettings()) {
        SendMessageW(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(open->Handle()), 0);
        return;
    }
    SubDlg* window = SubDlg::Open(this, client);
    if (!window) return;
    window->LoadConf(LoadIniAsObjectVar(GetIniFilePath()));
    _main.UpdateWindowMenu(WM_MDIACTIVATE);
}

void SettingsWindows::OpenProgramSettings() {
    SYSTEM::SetEditorPath(Viewers().editor);
    SYSTEM::SetBrowserPath(Viewers().browser);
    _programSettings.Open(WINDOW::GetMdiClient(), &_main);
    _main.UpdateWindowMenu(WM_MDIACTIVATE);
}

bool SettingsWindows::StorePages() {
    SubDlg* search = SearchSettings();
    if (!search) return true;
    try {
        search->CheckConf();
    } catch (const InputError& report) {
        report();
        return false;
    }
    const std::wstring path = GetIniFilePath();
    auto tree = LoadIniAsObjectVar(path);
    // The lists are written whole from the pages: entries they no longer
    // hold must go, from the tree as from the file.
    const wchar_t* const lists[] = {L"ListViewOrder", L"SearchRange"};
    for (const wchar_t* list : lists) tree->Remove(list);
    search->SaveConf(tree);
    tree->Remove(L"");  // the run-time flags stay in memory
    for (const wchar_t* list : lists) WritePrivateProfileSectionW(list, L"\0", path.c_str());
    SaveObjectVarToIni(path, tree, GetSelConfDefaultText);
    return true;
}

void SettingsWindows::SettingsLoaded() {
    if (SubDlg* search = SearchSettings()) search->LoadConf(LoadIniAsObjectVar(GetIniFilePath()));
}

void SettingsWindows::FindNet(SelConf& conf) { _main.FindNet(conf); }

}  // namespace APP
