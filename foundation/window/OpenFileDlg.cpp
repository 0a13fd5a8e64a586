#include "OpenFileDlg.h"

#include <shlwapi.h>

#include <algorithm>
#include <exception>

#include "foundation/window/BaseMdiChild.h"

namespace SYSTEM {

namespace {

OpenFileDlg* g_shown = nullptr;  // the dialog being shown (one at a time)
constexpr UINT_PTR kFallbackTimer = 0x5346;
// Wine never reports EVENT_OBJECT_SHOW for the file dialog: after this
// delay the dialog is restored all the same.
constexpr UINT kFallbackDelayMs = 250;

}  // namespace

OpenFileDlg::OpenFileDlg(const HWND& owner, const std::wstring& defaultExtension, const std::wstring& defaultFileName,
                         const std::wstring& filter, const std::wstring& defaultFolder)
    : WindowUtil(owner),
      _owner(&owner),
      _defaultFileName(defaultFileName),
      _defaultFolder(defaultFolder),
      _defaultExtension(defaultExtension) {
    if (filter.empty()) {
        _filter = std::wstring(L"すべてのファイル(*.*)") + L'\0' + L"*.*" + L'\0' + L'\0';
    } else {
        _filter = filter;
        // The system reads the filter up to two NULs.
        _filter.push_back(L'\0');
        _filter.push_back(L'\0');
    }
    _ofn.lStructSize = sizeof(_ofn);
    _ofn.lpstrFilter = _filter.c_str();
    _ofn.nFilterIndex = 1;
    _ofn.lpfnHook = &OpenFileDlg::_hook_proc;
    _ofn.Flags = OFN_ENABLESIZING;
    _ofn.lpstrDefExt = _defaultExtension.empty() ? nullptr : _defaultExtension.c_str();
}

OpenFileDlg::~OpenFileDlg() {
    if (_eventHook) UnhookWinEvent(_eventHook);
    if (g_shown == this) g_shown = nullptr;
}

BOOL OpenFileDlg::Show(wchar_t* path, DWORD size, int iconId, const std::wstring& title, DWORD flags,
                       const std::wstring& initialFolder, bool open) {
    try {
        const std::wstring given = path ? path : L"";
        std::wstring name = !given.empty()            ? given
                            : !_lastPath.empty()      ? _lastPath
                            : open && !_defaultFileName.empty() ? _defaultFileName
                                                        : std::wstring();
        if (!given.empty() && PathIsDirectoryW(given.c_str())) {
            _initialFolder = given;
            name.clear();
        } else if (!initialFolder.empty()) {
            _initialFolder = initialFolder;
        } else if (_initialFolder.empty()) {
            _initialFolder = _defaultFolder;
        }
        std::fill(std::begin(_file), std::end(_file), L'\0');
        name.copy(_file, std::min<size_t>(name.size(), 1023));

        _hwnd = *_owner;
        _title = title;
        _iconId = iconId;
        _ofn.hwndOwner = *_owner;
        _ofn.lpstrFile = _file;
        _ofn.nMaxFile = std::min<DWORD>(size, 1024);
        _ofn.lpstrTitle = _title.empty() ? nullptr : _title.c_str();
        _ofn.lpstrInitialDir = _initialFolder.empty() ? nullptr : _initialFolder.c_str();
        _ofn.Flags = flags | OFN_EXPLORER | OFN_ENABLEHOOK | OFN_ENABLESIZING;
        _ofn.lCustData = reinterpret_cast<LPARAM>(this);

        g_shown = this;
        const BOOL chosen = open ? OpenSlot::Current()(&_ofn) : SaveSlot::Current()(&_ofn);
        g_shown = nullptr;
        if (_eventHook) {
            UnhookWinEvent(_eventHook);
            _eventHook = nullptr;
        }
        if (!chosen) return 0;
        _lastPath = _file;
        if (path && size > 0) {
            const size_t n = std::min<size_t>(_lastPath.size(), size - 1);
            _lastPath.copy(path, n);
            path[n] = L'\0';
        }
        return chosen;
    } catch (const std::exception&) {
        g_shown = nullptr;
        MessageBox(L"ファイルの指定に失敗しました。", nullptr, MB_ICONINFORMATION);
        return 0;
    }
}

UINT_PTR CALLBACK OpenFileDlg::_hook_proc(HWND hdlg, UINT message, WPARAM, LPARAM lParam) {
    if (message != WM_NOTIFY) return 0;
    auto* notify = reinterpret_cast<OFNOTIFYW*>(lParam);
    if (notify->hdr.code != static_cast<UINT>(CDN_INITDONE)) return 0;
    auto* self = reinterpret_cast<OpenFileDlg*>(notify->lpOFN->lCustData);
    if (!self) return 0;
    g_shown = self;
    HWND dialog = GetParent(hdlg);
    if (!dialog) dialog = GetActiveWindow();
    self->_dialog = dialog;
    // The place it opens at: centred on its owner, inside the work area.
    WindowUtil::CenterWindow(dialog, self->_ofn.hwndOwner);
    GetWindowRect(dialog, &self->_saved);
    self->_restored = false;
    // Kept out of sight until it is shown, then restored to that place.
    SetWindowPos(dialog, nullptr, self->_saved.left, self->_saved.top, 0, 0, SWP_NOZORDER);
    if (self->_eventHook) UnhookWinEvent(self->_eventHook);
    self->_eventHook = SetWinEventHook(EVENT_OBJECT_SHOW, EVENT_OBJECT_SHOW, nullptr, &OpenFileDlg::_win_event_proc,
                                       0, 0, WINEVENT_OUTOFCONTEXT);
    SetTimer(hdlg, kFallbackTimer, kFallbackDelayMs, &OpenFileDlg::_fallback_timer);
    return 0;
}

void CALLBACK OpenFileDlg::_win_event_proc(HWINEVENTHOOK, DWORD, HWND hwnd, LONG, LONG, DWORD, DWORD) {
    if (g_shown && hwnd == g_shown->_dialog) g_shown->_restore();
}

void CALLBACK OpenFileDlg::_fallback_timer(HWND hwnd, UINT, UINT_PTR id, DWORD) {
    KillTimer(hwnd, id);
    if (g_shown) g_shown->_restore();
}

void OpenFileDlg::_restore() {
    if (_restored || !_dialog) return;
    _restored = true;
    if (_iconId != 0) {
        std::wstring error;
        if (HICON icon = LoadIconImage(error, _iconId, 16, 16, nullptr))
            SendMessageW(_dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    }
    SetWindowPos(_dialog, nullptr, _saved.left, _saved.top, _saved.right - _saved.left, _saved.bottom - _saved.top,
                 SWP_NOZORDER);
    if (_eventHook) {
        UnhookWinEvent(_eventHook);
        _eventHook = nullptr;
    }
}

}  // namespace SYSTEM
