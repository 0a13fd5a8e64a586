#include "tools/msgsend/SendMsgDlg.h"

#include <commctrl.h>

#include <system_error>

#include "foundation/CommandRunner.h"
#include "foundation/ScopeExit.h"
#include "foundation/StringUtil.h"
#include "foundation/SystemQueries.h"
#include "foundation/Trace.h"
#include "foundation/window/EnterKey.h"
#include "foundation/window/WindowUtil.h"
#include "net/HostNameCheck.h"
#include "net/IPAddrConverter.h"
#include "resources/msg_send_ids.h"
#include "resources/resource_ids.h"
#include "tools/msgsend/SendMsgWoker.h"

namespace {

SendMsgDlg* g_send = nullptr;

// The field rules; the same table lists the edits greyed while sending.
const std::map<int, SendMsgInputRule> kSendMsgInputRules = {
    {IDC_MSG_HOST,
     {63, 0, 0, 0,
      L"送信先ホストの入力内容が不正です。\n使用できない文字や、文字数(1～63文字)を確認してください。"}},
    {IDC_MSG_USER,
     {20, 0, 0, 0,
      L"送信先ユーザの入力内容に誤りがあります。\n使用できない文字や、文字数(1～20文字)を確認してください。"}},
    {IDC_MSG_SECONDS, {3, 600, 1, 60, L"表示時間には数値(1～600)を入力してください。"}},
    {IDC_MSG_TEXT, {255, 255, 0, 0, L"メッセージは1～255文字で入力してください。\n改行は1文字として扱います。"}},
};

// The buttons greyed while sending.
const int kSendMsgButtons[] = {IDC_MSG_UNLIMITED, IDC_MSG_LIMITED, IDC_MSG_CLOSE, IDC_MSG_SEND};

const wchar_t* const kUserForbidden = L"%*=+[]\\|;:\",<>/";

std::wstring ToLf(const std::wstring& text) { return STRING::ReplaceAll(text, L"\r\n", L"\n"); }

}  // namespace

SendMsgDlg::SendMsgDlg(Frame frame) : BaseMdiChild(false), _frame(std::move(frame)) {
    g_send = this;
    // The control before it in the template, the host, gets the focus.
    _firstFocusId = IDC_MSG_USER_LABEL;
    _messages.SetHandler(WM_INITDIALOG, &SendMsgDlg::_on_init, this);
    _messages.SetHandler(WM_COMMAND, &SendMsgDlg::_on_command, this);
    _messages.SetHandler(kSendDone, &SendMsgDlg::_on_send_done, this);
    _messages.SetHandler(WM_SETCURSOR, &SendMsgDlg::_on_set_cursor, this);
}

SendMsgDlg::~SendMsgDlg() {
    StopSend();
    if (g_send == this) g_send = nullptr;
}

SendMsgDlg* SendMsgDlg::Current() { return g_send; }

const std::map<int, SendMsgInputRule>& SendMsgDlg::InputRules() { return kSendMsgInputRules; }

bool SendMsgDlg::IsValidUserName(const std::wstring& text) {
    if (text.empty() || text.size() > 20) return false;
    if (text.find_first_not_of(L'.') == std::wstring::npos) return false;
    if (text.find_first_not_of(L' ') == std::wstring::npos) return false;
    return text.find_first_of(kUserForbidden) == std::wstring::npos;
}

bool SendMsgDlg::IsValidHost(const std::wstring& text) {
    if (text.empty() || text.size() > 63) return false;
    return IP::IPAddr(text, IP::PAD_NONE).IsValid() || IP::IsValidHostName(text);
}

INT_PTR CALLBACK SendMsgDlg::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    SendMsgDlg* self = g_send;
    if (!self) return FALSE;
    if (message == WM_INITDIALOG) self->_hwnd = hwnd;
    if (self->_hwnd != hwnd) return FALSE;
    return self->_messages.Invoke(hwnd, message, wParam, lParam);
}

LRESULT SendMsgDlg::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Leaving a field by closing the window checks nothing.
    if (message == WM_CLOSE) _focusCheck = false;
    const LRESULT result = BaseMdiChild::WindowProc(hwnd, message, wParam, lParam);
    if (message == WM_CLOSE) _focusCheck = true;
    return result;
}

INT_PTR SendMsgDlg::_on_init(HWND hwnd, UINT, WPARAM, LPARAM) {
    _hwnd = hwnd;
    _focusCheck = true;
    for (const auto& [id, rule] : kSendMsgInputRules) SendDlgItemMessageW(hwnd, id, EM_LIMITTEXT, rule.textLimit, 0);
    CheckRadioButton(hwnd, IDC_MSG_UNLIMITED, IDC_MSG_LIMITED, IDC_MSG_UNLIMITED);
    SetDlgItemTextW(hwnd, IDC_MSG_SECONDS, std::to_wstring(kSendMsgInputRules.at(IDC_MSG_SECONDS).initial).c_str());
    EnableWindow(GetDlgItem(hwnd, IDC_MSG_SECONDS), FALSE);
    _commands.clear();
    _commands[IDC_MSG_UNLIMITED] = [this](WORD) { _time_mode_changed(); };
    _commands[IDC_MSG_LIMITED] = [this](WORD) { _time_mode_changed(); };
    _commands[IDC_MSG_SEND] = [this](WORD) { Send(); };
    _commands[IDC_MSG_CLOSE] = [this](WORD) { _close(); };
    _commands[IDCANCEL] = [this](WORD) { _close(); };
    for (const auto& entry : kSendMsgInputRules) {
        const int id = entry.first;
        _commands[id] = [this, id](WORD code) {
            if (code == EN_KILLFOCUS && _check_on_focus_loss()) CheckField(id, false);
        };
    }
    return TRUE;
}

INT_PTR SendMsgDlg::_on_command(HWND, UINT, WPARAM wParam, LPARAM) {
    auto it = _commands.find(LOWORD(wParam));
    if (it == _commands.end()) return FALSE;
    it->second(HIWORD(wParam));
    return TRUE;
}

INT_PTR SendMsgDlg::_on_set_cursor(HWND hwnd, UINT, WPARAM, LPARAM) {
    if (!_sending) return FALSE;
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, TRUE);
    return TRUE;
}

std::wstring SendMsgDlg::_text(int id) const { return SYSTEM::GetWindowTextString(GetDlgItem(_hwnd, id)); }

void SendMsgDlg::_time_mode_changed() {
    const bool limited = IsDlgButtonChecked(_hwnd, IDC_MSG_LIMITED) == BST_CHECKED;
    EnableWindow(GetDlgItem(_hwnd, IDC_MSG_SECONDS), limited && !_sending);
}

// A field is checked when it loses the focus only while the user works in
// this window: it is in front, the active child, and the focus did not go
// to "閉じる".
bool SendMsgDlg::_check_on_focus_loss() const {
    if (!_focusCheck || _sending || !_hwnd) return false;
    if (GetForegroundWindow() != GetAncestor(_hwnd, GA_ROOT)) return false;
    if (reinterpret_cast<HWND>(SendMessageW(_mdiClient, WM_MDIGETACTIVE, 0, 0)) != _child) return false;
    return GetFocus() != GetDlgItem(_hwnd, IDC_MSG_CLOSE);
}

bool SendMsgDlg::CheckField(int id, bool strict) {
    auto rule = kSendMsgInputRules.find(id);
    if (rule == kSendMsgInputRules.end()) return true;
    if (id == IDC_MSG_SECONDS && IsDlgButtonChecked(_hwnd, IDC_MSG_LIMITED) != BST_CHECKED) return true;
    const std::wstring text = id == IDC_MSG_TEXT ? ToLf(_text(id)) : _text(id);
    if (!strict && text.empty()) return true;
    bool ok = true;
    switch (id) {
    case IDC_MSG_HOST: ok = IsValidHost(text); break;
    case IDC_MSG_USER: ok = IsValidUserName(text); break;
    case IDC_MSG_SECONDS: {
        ok = !text.empty() && text.size() <= 3 && text.find_first_not_of(L"0123456789") == std::wstring::npos;
        if (ok) {
            const int seconds = std::stoi(text);
            ok = seconds >= rule->second.minimum && seconds <= rule->second.maximum;
        }
        break;
    }
    case IDC_MSG_TEXT:
        ok = !text.empty() && text.size() <= static_cast<size_t>(rule->second.maximum);
        break;
    default: break;
    }
    if (ok) return true;
    const bool previous = _focusCheck;
    _focusCheck = false;
    MessageBox(rule->second.message, nullptr, MB_ICONERROR);
    HWND field = GetDlgItem(_hwnd, id);
    SetFocus(field);
    SendMessageW(field, EM_SETSEL, 0, static_cast<LPARAM>(GetWindowTextLengthW(field)));
    _focusCheck = previous;
    return false;
}

HWND SendMsgDlg::Open(HINSTANCE instance, HWND mdiClient, const std::wstring& host, const std::wstring& user) {
    SendMsgDlg* self = g_send;
    if (!self || !mdiClient) return nullptr;
    self->_firstFocusId = IDC_MSG_USER_LABEL;
    HWND child = self->RegistMdiChild(instance, mdiClient, L"IDD_MSG", L"メッセージ送信", IDD_MSG,
                                      &SendMsgDlg::DialogProc, IDI_SEND_MESSAGE, false);
    if (!child) return nullptr;
    if (MdiOwner* owner = self->Owner()) owner->UpdateWindowMenu(WM_MDIACTIVATE);
    self->SetDestination(host, user);
    return child;
}

void SendMsgDlg::SetDestination(const std::wstring& host, const std::wstring& user) {
    if (!_hwnd || !IsWindow(_hwnd)) return;
    SetDlgItemTextW(_hwnd, IDC_MSG_HOST, host.c_str());
    SetDlgItemTextW(_hwnd, IDC_MSG_USER, user.c_str());
}

void SendMsgDlg::Send() {
    if (_sending || !_hwnd) return;
    _focusCheck = false;
    SYSTEM::ScopeExit again([this] { _focusCheck = true; });
    for (const auto& entry : kSendMsgInputRules)
        if (!CheckField(entry.first, true)) return;
    if (!SYSTEM::ConfirmOnEnterKey(L"メッセージを送信します。\nよろしいですか？", _hwnd)) return;

    const int seconds =
        IsDlgButtonChecked(_hwnd, IDC_MSG_LIMITED) == BST_CHECKED ? std::stoi(_text(IDC_MSG_SECONDS)) : 0;
    // A job that ended has posted its end already: its thread is gone or
    // about to be.
    _join();
    auto job = std::make_unique<SendJob>();
    job->worker = std::make_unique<WORKER::SendMsgWoker>(_text(IDC_MSG_HOST), _text(IDC_MSG_USER), seconds,
                                                         ToLf(_text(IDC_MSG_TEXT)), _hwnd, SYSTEM::MsgProgramPath());
    _set_busy(true);
    SendJob* running = job.get();
    HWND dialog = _hwnd;
    try {
        // The thread only posts to the window: the window may wait for it.
        job->thread = std::thread([running, dialog] {
            running->worker->exec();
            running->done = true;
            PostMessageW(dialog, kSendDone, 0, 0);
        });
    } catch (const std::system_error&) {
        CV_TRACE(L"SendMsgDlg::Send", L"送信スレッド生成失敗");
        _set_busy(false);
        MessageBox(L"メッセージの送信に失敗しました。\n\n" + SYSTEM::SystemErrorText(ERROR_NOT_ENOUGH_MEMORY), nullptr,
                   MB_ICONERROR);
        return;
    }
    _job = std::move(job);
}

void SendMsgDlg::_join() {
    if (!_job) return;
    if (_job->thread.joinable()) _job->thread.join();
    _job.reset();
}

INT_PTR SendMsgDlg::_on_send_done(HWND, UINT, WPARAM, LPARAM) {
    if (!_job || !_job->done) return TRUE;
    // The thread posted this as its last act: joining it takes no time.
    std::unique_ptr<SendJob> job = std::move(_job);
    if (job->thread.joinable()) job->thread.join();
    const bool succeeded = job->worker->Succeeded();
    const bool stopped = job->worker->Stopped();
    const std::wstring text = job->worker->ResultText();
    _set_busy(false);
    if (stopped || text.empty()) return TRUE;
    _lastResult = text;
    MessageBox(text, nullptr, succeeded ? MB_ICONINFORMATION : MB_ICONERROR);
    return TRUE;
}

void SendMsgDlg::StopSend() {
    if (!_job) return;
    if (_job->worker) _job->worker->Cancel();
    _join();
    _sending = false;
}

void SendMsgDlg::_set_busy(bool busy) {
    _sending = busy;
    SetCursor(LoadCursorW(nullptr, busy ? IDC_WAIT : IDC_ARROW));
    for (const auto& entry : kSendMsgInputRules) EnableWindow(GetDlgItem(_hwnd, entry.first), !busy);
    for (int id : kSendMsgButtons) EnableWindow(GetDlgItem(_hwnd, id), !busy);
    if (!busy) _time_mode_changed();
    EnableOtherWindows(!busy);
    if (_frame.updateToolbar) _frame.updateToolbar(!busy);
    if (!busy) {
        SendMessageW(_hwnd, DM_SETDEFID, IDC_MSG_SEND, 0);
        SetFocus(GetDlgItem(_hwnd, IDC_MSG_SEND));
    }
    InvalidateRect(_hwnd, nullptr, TRUE);
    UpdateWindow(_hwnd);
}

void SendMsgDlg::_close() {
    if (_sending) return;
    if (!SYSTEM::ConfirmOnEnterKey(L"メッセージ送信を終了します。\nよろしいですか？", _hwnd)) return;
    _focusCheck = false;
    SYSTEM::ScopeExit again([this] { _focusCheck = true; });
    if (!CanClose()) return;
    if (_mdiClient && _child) SendMessageW(_mdiClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(_child), 0);
    _child = nullptr;
}
