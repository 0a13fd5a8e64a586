// The main window's compare command: the comparison settings window picks
// the source and destination result windows and the key; the destination
// is restored when it is an icon, activated and compared.

#include <windows.h>

#include "app/MainDlg.h"
#include "app/ResultWindows.h"
#include "results/CmpDlg.h"
#include "results/SearchResultDlg.h"

void MainDlg::_cmd_compare(WORD, LPARAM) {
    CmpDlg::Windows windows;
    windows.titles = [this] {
        std::vector<std::wstring> titles;
        for (const auto& window : _results.Windows()) titles.push_back(window->Title());
        return titles;
    };
    windows.find = [](const std::wstring& title) { return APP::ResultWindows().Find(title); };
    CmpDlg dialog(windows);
    if (dialog.Run(_instance, _hwnd) != 1 || dialog.Titles().size() != 2 || dialog.Keys().empty()) return;
    // A window closed meanwhile ends the command.
    auto* source = dynamic_cast<SearchResultDlg*>(APP::ResultWindows().Find(dialog.Titles()[0]));
    auto* destination = dynamic_cast<SearchResultDlg*>(APP::ResultWindows().Find(dialog.Titles()[1]));
    if (!source || !destination) return;
    HWND child = destination->MdiChildHandle();
    HWND client = GetParent(child);
    if (IsIconic(child)) SendMessageW(client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(child), 0);
    SendMessageW(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child), 0);
    destination->Compare(source, dialog.Keys()[0]);
}
