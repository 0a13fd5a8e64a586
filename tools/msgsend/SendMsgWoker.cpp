#include "tools/msgsend/SendMsgWoker.h"

#include <exception>
#include <memory>

#include "foundation/CommandRunner.h"
#include "foundation/StringUtil.h"
#include "foundation/Trace.h"
#include "tools/cmd/CmdWorker.h"

namespace WORKER {

namespace {

const wchar_t* const kName = L"WORKER::SendMsgWoker::exec";
const wchar_t* const kSent = L"メッセージを送信しました。";
const wchar_t* const kFailed = L"メッセージの送信に失敗しました。\n\n";
// How often the wait for the program looks at its output and the cancel.
constexpr DWORD kPollMs = 100;

}  // namespace

SendMsgWoker::SendMsgWoker(std::wstring host, std::wstring user, int seconds, std::wstring message, HWND owner,
                           std::wstring program)
    : _host(std::move(host)),
      _user(std::move(user)),
      _seconds(seconds),
      _message(std::move(message)),
      _owner(owner),
      _program(std::move(program)) {}

std::wstring SendMsgWoker::CommandLine(const std::wstring& program, const std::wstring& host, const std::wstring& user,
                                       int seconds, const std::wstring& message) {
    return STRING::QuoteArgument(program) + L" " + STRING::QuoteArgument(user) + L" " +
           STRING::QuoteArgument(L"/SERVER:" + host) + L" " + STRING::QuoteArgument(L"/TIME:" + std::to_wstring(seconds)) +
           L" " + STRING::QuoteArgument(message);
}

void SendMsgWoker::_fail(const std::wstring& reason) {
    _succeeded = false;
    _resultText = kFailed + STRING::Trim(reason);
}

void SendMsgWoker::exec() {
    if (!_start()) return;
    if (_program.empty()) {
        _fail(SYSTEM::SystemErrorText(ERROR_FILE_NOT_FOUND));
        CV_TRACE(kName, L"メッセージ送信エラー：no message program");
        SetDone();
        return;
    }
    const std::wstring commandLine = CommandLine(_program, _host, _user, _seconds, _message);
    try {
        auto command = std::make_unique<CmdWorker>(commandLine, _owner);
        command->exec();
        if (command->StartError() != 0) {
            _output = command->GetOutput();
            _fail(_output);
        } else {
            // The output is read while waiting, so that a program that
            // prints much never blocks on a full pipe.
            HANDLE waits[2] = {command->DoneHandle(), CancelEvent()};
            for (;;) {
                _output = command->GetOutput();
                const DWORD waited = WaitForMultipleObjects(2, waits, FALSE, kPollMs);
                if (waited == WAIT_OBJECT_0 || waited == WAIT_FAILED) break;
                if (waited == WAIT_OBJECT_0 + 1) {
                    _stopped = true;
                    break;
                }
            }
            if (_stopped) {
                command->Terminate();
                _resultText.clear();
            } else {
                _output = command->GetOutput();
                DWORD code = 0;
                const bool haveCode = command->GetExitCode(code);
                if (!STRING::Trim(_output).empty()) {
                    _fail(_output);
                } else if (haveCode && code != 0) {
                    _fail(L"終了コード " + std::to_wstring(code));
                } else {
                    _succeeded = true;
                    _resultText = kSent;
                }
            }
        }
        CV_TRACE(kName, L"メッセージ送信完了：" + commandLine);
    } catch (const wchar_t* failure) {
        // The command's pipe could not be made.
        const DWORD error = GetLastError();
        CV_TRACE(kName, L"メッセージ送信エラー：" + commandLine);
        _fail(error ? SYSTEM::SystemErrorText(error) : std::wstring(failure ? failure : L""));
    } catch (const std::exception& failure) {
        CV_TRACE(kName, L"メッセージ送信エラー：" + commandLine);
        _fail(STRING::MultiByteToWide(failure.what(), CP_ACP));
    }
    SetDone();
}

}  // namespace WORKER
