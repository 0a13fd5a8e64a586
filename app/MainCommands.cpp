// The main window's commands: system files in the editor, the services
// console, the command prompt, the about box, the window menu and closing
// children.

#include <windows.h>
#include <shellapi.h>

#include <vector>

#include "app/MainDlg.h"
#include "capture/PacketDlg.h"
#include "app/MainToolbar.h"
#include "app/VersionDlg.h"
#include "foundation/CommandRunner.h"
#include "foundation/ScopeExit.h"
#include "foundation/window/Window.h"
#include "foundation/window/WindowUtil.h"
#include "resources/resource_ids.h"

namespace {

HWND MdiClient() { return WINDOW::GetMdiClient(); }

HWND ActiveChild() {
    HWND client = MdiClient();
    return client ? reinterpret_cast<HWND>(SendMessageW(client, WM_MDIGETACTIVE, 0, 0)) : nullptr;
}

std::wstring NotFound(const std::wstring& path) { return L"ファイル " + path + L" が見つかりません。"; }

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

void MainDlg::_cmd_system_file(WORD id, LPARAM) {
    const wchar_t* relative = id == IDM_HOSTS      ? L"\\drivers\\etc\\hosts"
                              : id == IDM_SERVICES ? L"\\drivers\\etc\\services"
                                                   : L"\\drivers\\etc\\protocol";
    const std::wstring path = SYSTEM::SystemDirectoryPath(relative);
    if (!Exists(path)) throw NotFound(path);
    SYSTEM::ShellOpen(path);
}

void MainDlg::_cmd_lmhosts(WORD, LPARAM) {
    const std::wstring path = SYSTEM::SystemDirectoryPath(L"\\drivers\\etc\\lmhosts");
    if (Exists(path)) {
        SYSTEM::ShellOpen(path);
        return;
    }
    if (!_is_admin()) throw NotFound(path);
    const int answer = SYSTEM::OwnerCaptionMessageBox(MB_YESNO | MB_DEFBUTTON2, _hwnd,
                                                      NotFound(path) + L"\n lmhosts.samを元に作成しますか？");
    if (answer != IDYES) return;
    const std::wstring sample = path + L".sam";
    if (!CopyFileW(sample.c_str(), path.c_str(), FALSE))
        MessageBox(L"サンプルファイルのコピーに失敗しました。\n新規作成を行います。", nullptr, MB_ICONWARNING);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_READONLY) throw std::wstring(L"読込専用属性です。");
        if (attributes & FILE_ATTRIBUTE_SYSTEM) throw std::wstring(L"システムファイル属性です。");
    }
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw std::wstring(L"ファイルのオープンに失敗しました。");
    CloseHandle(file);
    SYSTEM::ShellOpen(path);
}

void MainDlg::_cmd_services_console(WORD, LPARAM) {
    const std::wstring console = SYSTEM::SystemDirectoryPath(L"services.msc");
    ShellExecuteW(_hwnd, L"open", console.c_str(), L"/s", nullptr, SW_SHOW);
}

// The system folder's cmd.exe only, never one beside the program.
void MainDlg::_cmd_command_prompt(WORD, LPARAM) {
    const std::wstring cmd = SYSTEM::FindSystemProgram(L"cmd");
    if (cmd.empty()) throw SYSTEM::SystemErrorText(ERROR_FILE_NOT_FOUND);
    ShellExecuteW(_hwnd, L"open", cmd.c_str(), nullptr, nullptr, SW_SHOW);
}

void MainDlg::_cmd_about(WORD, LPARAM) {
    VersionDlg dialog;
    dialog.Show(_instance, _hwnd, nullptr);
}

void MainDlg::_cmd_exit(WORD, LPARAM) { SendMessageW(_hwnd, WM_CLOSE, 0, 0); }

void MainDlg::_cmd_cascade(WORD, LPARAM) {
    HWND client = MdiClient();
    if (!client) return;
    SendMessageW(client, WM_MDICASCADE, 0, 0);
    _cascaded = true;
    FitCascadedChildren();
    ShowScrollBar(client, SB_BOTH, TRUE);
}

void MainDlg::_cmd_window(WORD id, LPARAM) {
    HWND client = MdiClient();
    if (!client) return;
    HWND active = ActiveChild();
    switch (id) {
    case IDM_ARRANGE_ICONS:
        SendMessageW(client, WM_MDIICONARRANGE, 0, 0);
        break;
    case IDM_MAXIMIZE:
        if (active) SendMessageW(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(active), 0);
        break;
    case IDM_MINIMIZE:
        if (active) ShowWindow(active, SW_MINIMIZE);
        break;
    case IDM_NEXT_WINDOW:
        SendMessageW(client, WM_MDINEXT, reinterpret_cast<WPARAM>(active), 0);
        break;
    case IDM_RESTORE:
        if (active) SendMessageW(client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(active), 0);
        break;
    default:
        break;
    }
}

void MainDlg::_cmd_close_child(WORD, LPARAM) {
    HWND client = MdiClient();
    HWND active = ActiveChild();
    if (!client || !active) return;
    // The capture window stops its capture and leaves the menu bar before
    // its child goes.
    if (_packet && active == _packet->GetMdiChildHandle()) _packet->UnregistMdiChild();
    SendMessageW(client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(active), 0);
}

void MainDlg::_cmd_close_all(WORD, LPARAM) {
    HWND client = MdiClient();
    if (!client) return;
    std::vector<HWND> children;
    for (HWND child = GetWindow(client, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (!GetWindow(child, GW_OWNER)) children.push_back(child);
    for (HWND child : children)
        if (IsWindow(child)) SendMessageW(GetParent(child), WM_MDIDESTROY, reinterpret_cast<WPARAM>(child), 0);
}
