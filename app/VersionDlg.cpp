#include "app/VersionDlg.h"

#include <commctrl.h>

#include <vector>

#include "app/MainToolbar.h"
#include "foundation/ProgramState.h"
#include "foundation/ShellUtil.h"
#include "foundation/window/WindowUtil.h"
#include "resources/resource_ids.h"

namespace {
void DeleteFont(HFONT& font) {
    if (font) DeleteObject(font);
    font = nullptr;
}
}  // namespace

VersionDlg::~VersionDlg() {
    DeleteFont(_titleFont);
    DeleteFont(_nameFont);
}

const wchar_t* VersionDlg::WebPage() { return SYSTEM::ProgramWebPage(); }

INT_PTR VersionDlg::Show(HINSTANCE instance, HWND owner, HFONT dialogFont) {
    _dialogFont = dialogFont;
    return DoModal(instance, IDD_VERSION, owner);
}

std::wstring VersionDlg::ProductVersion(const std::wstring& modulePath) {
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(modulePath.c_str(), &handle);
    if (size == 0) return L"";
    std::vector<BYTE> data(size);
    if (!GetFileVersionInfoW(modulePath.c_str(), 0, size, data.data())) return L"";
    wchar_t* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(data.data(), L"\\StringFileInfo\\041104b0\\ProductVersion", reinterpret_cast<void**>(&value),
                        &length) ||
        !value || length == 0)
        return L"";
    return std::wstring(value);
}

void VersionDlg::OnInitDialog() {
    GetAsyncKeyState(VK_RETURN);  // an Enter held down already does not count
    SYSTEM::WindowUtil::CenterWindow(_dialog, _owner);
    HDC dc = GetDC(_dialog);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(_dialog, dc);
    _titleFont = CreateFontW(-MulDiv(14, dpi, 72), 0, 0, 0, FW_BOLD, TRUE, FALSE, FALSE, ANSI_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"Arial");
    SendDlgItemMessageW(_dialog, IDC_VER_LABEL, WM_SETFONT, reinterpret_cast<WPARAM>(_titleFont), TRUE);
    _nameFont = CreateFontW(-MulDiv(12, dpi, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET,
                            OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH,
                            L"ＭＳ Ｐゴシック");
    SendDlgItemMessageW(_dialog, IDC_VER_NAME, WM_SETFONT, reinterpret_cast<WPARAM>(_nameFont), TRUE);
    if (_dialogFont) SendDlgItemMessageW(_dialog, IDC_VER_CLOSE, WM_SETFONT, reinterpret_cast<WPARAM>(_dialogFont), TRUE);
    LITEM item{};
    item.mask = LIF_ITEMINDEX | LIF_STATE;
    item.iLink = 0;
    item.stateMask = LIS_DEFAULTCOLORS;
    item.state = LIS_DEFAULTCOLORS;
    SendDlgItemMessageW(_dialog, IDC_VER_LINK, LM_SETITEM, 0, reinterpret_cast<LPARAM>(&item));
    wchar_t module[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, module, MAX_PATH);
    const std::wstring version = ProductVersion(module);
    if (!version.empty()) SetDlgItemTextW(_dialog, IDC_VER_VERSION, version.c_str());
}

void VersionDlg::_end() {
    EndDialog(_dialog, 0);
    DeleteFont(_nameFont);
    DeleteFont(_titleFont);
}

INT_PTR VersionDlg::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    _dialog = hwnd;
    switch (message) {
    case WM_INITDIALOG:
        OnInitDialog();
        return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL || LOWORD(wParam) == IDC_VER_CLOSE || LOWORD(wParam) == IDOK) _end();
        return 0;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        const SHORT enter = GetAsyncKeyState(VK_RETURN);
        if ((enter & 0x8000) && (enter & 1)) {
            _end();
        } else if (header && header->code == NM_CLICK && header->idFrom == IDC_VER_LINK) {
            SYSTEM::OpenInBrowser(APP::Viewers().browser, WebPage());
        }
        return 0;
    }
    case WM_LBUTTONDOWN:
        _end();
        return 0;
    case WM_CTLCOLORSTATIC: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
        if (id == IDC_VER_LINK) SetTextColor(dc, RGB(0, 0, 0));
        if (id == IDC_VER_LABEL) SetTextColor(dc, RGB(255, 153, 0));
        SetBkColor(dc, GetSysColor(COLOR_3DFACE));
        return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_3DFACE));
    }
    default:
        return 0;
    }
}
