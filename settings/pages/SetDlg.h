#pragma once
// The program settings window "その他の設定": external editor and browser,
// the account of the host-detail tools and the toolbar icon size.

#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "foundation/ServiceSlot.h"
#include "foundation/window/OpenFileDlg.h"
#include "foundation/window/BaseMdiChild.h"
#include "foundation/window/EventMap.h"

namespace SYSTEM {
// The program-wide browser (the editor's twin is SYSTEM::SetEditorPath).
void SetBrowserPath(const std::wstring& path);
std::wstring GetBrowserPath();
}  // namespace SYSTEM

class SetDlg : public BaseMdiChild {
public:
    // After a save the window calls resizeToolbar (the main window's
    // toolbar follows the stored icon size).
    explicit SetDlg(std::function<void()> resizeToolbar = nullptr, int iconId = 0);
    ~SetDlg() override;

    // Opens the window, or activates it when it is open.
    HWND Open(HWND mdiClient, MdiOwner* owner = nullptr);
    // Checks and writes everything; true when saved.
    bool Save();

    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static SetDlg* Current();

    // The encipher step of the account save: SYSTEM::EncryptPassword with
    // the file's key unless a test put another step in.
    struct CipherSeam;
    using CipherSlot = SYSTEM::Slot<SYSTEM::HookSeam<CipherSeam, bool(std::wstring& text)>>;

private:
    INT_PTR OnInitDialog(HWND, UINT, WPARAM, LPARAM);
    INT_PTR OnCommand(HWND, UINT, WPARAM, LPARAM);
    void _load_account();
    void _load_icon_size();
    void _choose_account(bool specified);
    void _choose_program();
    bool _check();
    void _save_and_close();
    void _close();
    int _error(const std::wstring& text, int focusId, UINT icon = MB_ICONERROR);
    std::wstring _title() const;

    std::unique_ptr<SYSTEM::OpenFileDlg> _fileChooser;
    std::map<std::wstring, int> _numbers;
    std::map<std::wstring, std::wstring> _texts;
    DWORD _lastCommand = 0;
    EventMap<int> _messages;
    std::map<WORD, std::function<void(WORD, HWND)>> _commands;
    std::function<void()> _resizeToolbar;
    int _iconId;
};
