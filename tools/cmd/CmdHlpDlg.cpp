#include "tools/cmd/CmdHlpDlg.h"

#include <cstdlib>

#include "foundation/CommandRunner.h"
#include "foundation/Trace.h"
#include "foundation/window/WindowUtil.h"
#include "resources/command_ids.h"
#include "tools/cmd/CmdHelpRunner.h"

namespace {

CmdHlpDlg* g_help = nullptr;

constexpr int kMinWidth = 400;
constexpr int kMinHeight = 200;

}  // namespace

CmdHlpDlg::CmdHlpDlg() : BaseMdiChild(true) {
    g_help = this;
    _messages.SetHandler(WM_INITDIALOG, &CmdHlpDlg::_on_init, this);
    _messages.SetHandler(WM_SIZE, &CmdHlpDlg::_on_size, this);
    _messages.SetHandler(WM_COMMAND, &CmdHlpDlg::_on_command, this);
    _messages.Set(WM_CLOSE, [this](HWND, UINT, WPARAM, LPARAM) -> INT_PTR {
        CloseMdiChild();
        return TRUE;
    });
}

CmdHlpDlg::~CmdHlpDlg() {
    if (g_help == this) g_help = nullptr;
}

INT_PTR CALLBACK CmdHlpDlg::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!g_help) return FALSE;
    if (message == WM_INITDIALOG) g_help->_hwnd = hwnd;
    if (g_help->_hwnd != hwnd) return FALSE;
    return g_help->_messages.Invoke(hwnd, message, wParam, lParam);
}

bool CmdHlpDlg::Open(HWND mdiClient, MdiOwner* owner) {
    if (IsOpen()) return true;
    _firstFocusId = IDC_CMH_CLOSE;
    HWND child = RegistMdiChild(GetModuleHandleW(nullptr), mdiClient, L"IDD_CMH", L"コマンドのヘルプ", IDD_CMD_HELP,
                                &CmdHlpDlg::DialogProc, 325, false, owner);
    if (!child) return false;
    ShowWindow(child, SW_HIDE);
    return true;
}

INT_PTR CmdHlpDlg::_on_init(HWND hwnd, UINT, WPARAM, LPARAM) {
    RECT dialog{};
    GetWindowRect(hwnd, &dialog);
    _initial = SIZE{dialog.right - dialog.left, dialog.bottom - dialog.top};
    const int ids[4] = {IDC_CMH_FRAME, IDC_CMH_SUBJECT, IDC_CMH_TEXT, IDC_CMH_CLOSE};
    for (int i = 0; i < 4; ++i) {
        _controls[i].id = ids[i];
        GetWindowRect(GetDlgItem(hwnd, ids[i]), &_controls[i].rect);
        MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&_controls[i].rect), 2);
    }
    return TRUE;
}

INT_PTR CmdHlpDlg::_on_size(HWND hwnd, UINT, WPARAM, LPARAM) {
    if (!_initial.cx) return FALSE;
    RECT now{};
    GetWindowRect(hwnd, &now);
    const int dx = (now.right - now.left) - _initial.cx;
    const int dy = (now.bottom - now.top) - _initial.cy;
    for (const Placement& p : _controls) {
        RECT r = p.rect;
        switch (p.id) {
        case IDC_CMH_FRAME:
        case IDC_CMH_SUBJECT: r.right += dx; break;
        case IDC_CMH_CLOSE: OffsetRect(&r, dx, dy); break;
        case IDC_CMH_TEXT:
            r.right += dx;
            r.bottom += dy;
            break;
        default: break;
        }
        SetWindowPos(GetDlgItem(hwnd, p.id), nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
}

INT_PTR CmdHlpDlg::_on_command(HWND, UINT, WPARAM wParam, LPARAM) {
    if (LOWORD(wParam) == IDC_CMH_CLOSE && HIWORD(wParam) == BN_CLICKED) {
        CloseMdiChild();
        return TRUE;
    }
    return FALSE;
}

LRESULT CmdHlpDlg::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        info->ptMinTrackSize.x = kMinWidth;
        info->ptMinTrackSize.y = kMinHeight;
        return DefMDIChildProcW(hwnd, message, wParam, lParam);
    }
    case WM_SIZE:
        if (_hwnd) {
            RECT client{};
            GetClientRect(hwnd, &client);
            SetWindowPos(_hwnd, nullptr, 0, 0, client.right, client.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
        }
        return DefMDIChildProcW(hwnd, message, wParam, lParam);
    case WM_COMMAND:
        if (_hwnd) return _messages.Invoke(_hwnd, message, wParam, lParam);
        break;
    default:
        break;
    }
    return BaseMdiChild::WindowProc(hwnd, message, wParam, lParam);
}

bool CmdHlpDlg::ShowCommandHelp(const std::wstring& commandLine, const std::wstring& subject) {
    if (!_hwnd) return false;
    HWND text = GetDlgItem(_hwnd, IDC_CMH_TEXT);
    SetWindowTextW(text, L"");
    SetDlgItemTextW(_hwnd, IDC_CMH_SUBJECT, subject.c_str());
    HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    bool ok = true;
    try {
        const CMD::HelpRun run = CMD::RunHelpProgram(commandLine, [text](const std::wstring& output) {
            SetWindowTextW(text, output.c_str());
            SendMessageW(text, EM_SETSEL, 0, 0);
            SendMessageW(text, EM_SCROLLCARET, 0, 0);
        });
        // A program the system lacks: its reason is the text.
        const std::wstring shown =
            run.started ? run.output : SYSTEM::SystemErrorText(run.error ? run.error : ERROR_FILE_NOT_FOUND);
        SetWindowTextW(text, shown.c_str());
        SendMessageW(text, EM_SETSEL, 0, 0);
        SendMessageW(text, EM_SCROLLCARET, 0, 0);
        if (!run.started) CV_TRACE(L"CmdHlpDlg::ShowCommandHelp", L"not started: " + commandLine);
    } catch (...) {
        MessageBox(L"メモリの確保に失敗しました。", nullptr, MB_ICONERROR);
        ok = false;
    }
    SetCursor(previous);
    return ok;
}

void CmdHlpDlg::FitToText() {
    if (!_hwnd || !_child) return;
    HWND edit = GetDlgItem(_hwnd, IDC_CMH_TEXT);
    const int length = GetWindowTextLengthW(edit);
    std::wstring whole(static_cast<size_t>(length) + 1, L'\0');
    GetWindowTextW(edit, whole.data(), length + 1);
    whole.resize(static_cast<size_t>(length));
    HDC dc = GetDC(edit);
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(edit, WM_GETFONT, 0, 0));
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    RECT measured{0, 0, 0, 0};
    DrawTextW(dc, whole.c_str(), static_cast<int>(whole.size()), &measured, DT_CALCRECT | DT_NOPREFIX | DT_EDITCONTROL);
    LOGFONTW logFont{};
    if (font) GetObjectW(font, sizeof(logFont), &logFont);
    if (old) SelectObject(dc, old);
    ReleaseDC(edit, dc);
    RECT format{};
    SendMessageW(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
    RECT window{};
    GetWindowRect(_child, &window);
    int width = (window.right - window.left) + (measured.right - measured.left) - (format.right - format.left) +
                std::abs(logFont.lfHeight);
    if (width < kMinWidth) width = kMinWidth;
    SetWindowPos(_child, nullptr, 0, 0, width, window.bottom - window.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}
