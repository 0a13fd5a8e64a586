#pragma once
// The job that sends one console message with the system's message program
// (msg): it runs the program as a hidden child through a WORKER::CmdWorker,
// waits for its end and judges the send: a program that prints nothing and
// ends with code 0 has sent it. The job shows nothing itself; its owner
// reads the outcome once exec has returned.

#include <windows.h>

#include <string>

#include "foundation/Worker.h"

namespace WORKER {

class SendMsgWoker : public Worker_Base {
public:
    // `seconds` 0 sends without a time limit. The message's line breaks are
    // single LF characters. `program` is the message program's full path
    // ("" starts nothing: the send fails at once).
    SendMsgWoker(std::wstring host, std::wstring user, int seconds, std::wstring message, HWND owner,
                 std::wstring program);

    // Runs the program and waits for it. Cancel (from any thread) ends a
    // program that still runs; the job then ends without an outcome.
    void exec() override;

    // The command line: the program and every argument quoted by the rules
    // of CommandLineToArgvW: user, "/SERVER:" host, "/TIME:" seconds, message.
    static std::wstring CommandLine(const std::wstring& program, const std::wstring& host, const std::wstring& user,
                                    int seconds, const std::wstring& message);

    // After exec: whether the message went out, and the text to show
    // ("メッセージを送信しました。", or the failure text with its reason).
    bool Succeeded() const { return _succeeded; }
    bool Stopped() const { return _stopped; }
    const std::wstring& ResultText() const { return _resultText; }
    // What the program printed.
    const std::wstring& Output() const { return _output; }
    HWND Owner() const { return _owner; }

private:
    void _fail(const std::wstring& reason);

    std::wstring _host;
    std::wstring _user;
    int _seconds;
    std::wstring _message;
    HWND _owner;
    std::wstring _program;
    std::wstring _output;
    std::wstring _resultText;
    bool _succeeded = false;
    bool _stopped = false;
};

}  // namespace WORKER
