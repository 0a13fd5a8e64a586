#pragma once
// The message send window "メッセージ送信": destination host, destination
// user, display time and message. It checks every field, then sends the
// message with a WORKER::SendMsgWoker on a thread of its own while the window
// and the rest of the frame are disabled; the thread posts its end to the
// window, which then shows the outcome.

#include <windows.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "foundation/window/BaseMdiChild.h"
#include "foundation/window/EventMap.h"

namespace WORKER {
class SendMsgWoker;
}

// The check of one field: text limit (EM_LIMITTEXT), the numeric range
// (display time) or the longest message, the initial text and the message
// shown when the field is refused.
struct SendMsgInputRule {
    unsigned int textLimit;
    int maximum;
    int minimum;
    int initial;
    std::wstring message;
};

class SendMsgDlg : public BaseMdiChild {
public:
    // What the window needs of the main window.
    struct Frame {
        std::function<void(bool)> updateToolbar;
    };
    // Private message: the send thread has ended.
    static constexpr UINT kSendDone = WM_APP + 0x2700;

    explicit SendMsgDlg(Frame frame = {});
    ~SendMsgDlg() override;

    // The dialog procedure of template 27000.
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static SendMsgDlg* Current();

    // Field rules by edit id (27140, 27150, 27180, 27210).
    static const std::map<int, SendMsgInputRule>& InputRules();
    // The user name rule: not empty, not dots only, not blanks only, at most
    // 20 characters, none of % * = + [ ] \ | ; : " , < > /.
    static bool IsValidUserName(const std::wstring& text);
    // The host rule: an IP address or a host name.
    static bool IsValidHost(const std::wstring& text);

    LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
    // Not while a message is being sent.
    bool CanClose() override { return !IsSending(); }

    // For the host detail window: opens the program's message send window
    // (or activates it when it is open) in the MDI client, focus on the
    // host, and puts the destination into its host and user fields. Null
    // when there is no such window or it could not be opened.
    static HWND Open(HINSTANCE instance, HWND mdiClient, const std::wstring& host, const std::wstring& user);

    // Puts the destination into the host and user fields of the open window.
    void SetDestination(const std::wstring& host, const std::wstring& user);
    // The send button: checks every field and starts the send.
    void Send();
    // Checks one field; lenient accepts an empty field. False after the
    // field's message, with the focus on it and its text selected.
    bool CheckField(int id, bool strict);
    bool IsSending() const { return _sending; }
    // Ends a send that still runs (the program is closed) and waits for its
    // thread.
    void StopSend();
    // The outcome shown for the last send that ended ("" before any).
    const std::wstring& LastResult() const { return _lastResult; }

private:
    INT_PTR _on_init(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR _on_command(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR _on_send_done(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR _on_set_cursor(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void _close();
    void _set_busy(bool busy);
    void _time_mode_changed();
    bool _check_on_focus_loss() const;
    std::wstring _text(int id) const;
    void _join();

    // The send in progress: its worker and the thread that runs it.
    struct SendJob {
        std::unique_ptr<WORKER::SendMsgWoker> worker;
        std::thread thread;
        std::atomic<bool> done{false};
    };

    Frame _frame;
    EventMap<int> _messages;
    std::map<int, std::function<void(WORD)>> _commands;
    std::unique_ptr<SendJob> _job;
    bool _sending = false;
    bool _focusCheck = true;
    std::wstring _lastResult;
};
