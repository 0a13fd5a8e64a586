#pragma once
// The host-list file chooser "調査するホストの読込": a path typed, picked
// from the recently used files or browsed for. The recently used files
// live in one key of the settings file, joined by "|", newest first.

#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/window/BaseDlg.h"
#include "foundation/window/OpenFileDlg.h"

class OpenFileHistoryDlg : public BaseDlg {
public:
    static constexpr size_t kHistorySize = 10;

    OpenFileHistoryDlg();
    ~OpenFileHistoryDlg() override;

    // Runs the chooser modally; IDOK when a file was chosen (ChosenFile).
    INT_PTR Show(HWND owner);
    const std::wstring& ChosenFile() const { return _chosen; }

    // The history: empty entries, entries that are no file name and repeats
    // dropped, newest first.
    static std::vector<std::wstring> LoadHistory();
    // Puts the path first; the history is kept to kHistorySize entries.
    static void AddHistory(const std::wstring& path);
    static void RemoveHistory(const std::wstring& path);

    INT_PTR DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void _fill_list();
    void _accept();
    void _browse();
    static void _write(const std::vector<std::wstring>& entries);

    std::wstring _title = L"調査するホストの読込";
    std::unique_ptr<SYSTEM::OpenFileDlg> _chooser;
    std::wstring _chosen;
};
