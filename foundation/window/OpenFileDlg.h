#pragma once
// The open and save file dialog of the windows: remembers the last chosen
// path and opens centred on its owner. One file dialog is open at a time.

#include <windows.h>
#include <commdlg.h>

#include <string>

#include "foundation/ServiceSlot.h"
#include "foundation/window/WindowUtil.h"

namespace SYSTEM {

class OpenFileDlg : public WindowUtil {
public:
    // The owner handle is read again each time the dialog is shown. An
    // empty filter offers all files.
    OpenFileDlg(const HWND& owner, const std::wstring& defaultExtension = L"",
                const std::wstring& defaultFileName = L"", const std::wstring& filter = L"",
                const std::wstring& defaultFolder = L"");
    ~OpenFileDlg() override;
    OpenFileDlg(const OpenFileDlg&) = delete;
    OpenFileDlg& operator=(const OpenFileDlg&) = delete;

    // Shows the open (open = true) or save dialog. The file name proposed is
    // the given path, else the last chosen one, else (open dialog) the
    // default file name; a path that is a folder opens the dialog there with
    // no name. Non-zero when a file was chosen: its path is then in the
    // buffer. Cancel leaves the buffer as it was.
    BOOL Show(wchar_t* path, DWORD size, int iconId, const std::wstring& title, DWORD flags,
              const std::wstring& initialFolder, bool open);

    const std::wstring& LastPath() const { return _lastPath; }
    const std::wstring& InitialFolder() const { return _initialFolder; }

    // The system's dialogs unless a test put others in.
    static BOOL SystemOpenDialog(LPOPENFILENAMEW ofn) { return GetOpenFileNameW(ofn); }
    static BOOL SystemSaveDialog(LPOPENFILENAMEW ofn) { return GetSaveFileNameW(ofn); }
    struct OpenSeam;
    struct SaveSeam;
    using OpenSlot = Slot<FunctionSeam<OpenSeam, BOOL(LPOPENFILENAMEW), &SystemOpenDialog>>;
    using SaveSlot = Slot<FunctionSeam<SaveSeam, BOOL(LPOPENFILENAMEW), &SystemSaveDialog>>;

private:
    static UINT_PTR CALLBACK _hook_proc(HWND hdlg, UINT message, WPARAM wParam, LPARAM lParam);
    static void CALLBACK _win_event_proc(HWINEVENTHOOK hook, DWORD event, HWND hwnd, LONG idObject, LONG idChild,
                                         DWORD thread, DWORD time);
    static void CALLBACK _fallback_timer(HWND hwnd, UINT message, UINT_PTR id, DWORD time);
    void _restore();

    HWINEVENTHOOK _eventHook = nullptr;
    int _iconId = 0;
    HWND _dialog = nullptr;
    RECT _saved{};
    bool _restored = true;
    OPENFILENAMEW _ofn{};
    const HWND* _owner;
    wchar_t _file[1024] = {};
    std::wstring _lastPath;
    std::wstring _initialFolder;
    std::wstring _defaultFileName;
    std::wstring _defaultFolder;
    std::wstring _filter;
    std::wstring _defaultExtension;
    std::wstring _title;
};

}  // namespace SYSTEM
