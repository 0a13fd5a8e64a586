#include "tools/cmd/CommandWoker.h"

#include "foundation/Trace.h"
#include "tools/cmd/WhoisWorker.h"

namespace CMD {

namespace {

// The starts of the lines of a text: 0 and every place after a "\n".
std::vector<size_t> LineStarts(const std::wstring& text) {
    std::vector<size_t> starts{0};
    for (size_t i = text.find(L'\n'); i != std::wstring::npos; i = text.find(L'\n', i + 1)) starts.push_back(i + 1);
    return starts;
}

}  // namespace

bool FitOutput(const std::wstring& output, const std::wstring& added, size_t& removeHead, size_t& dropNew) {
    removeHead = 0;
    dropNew = 0;
    const size_t length = output.size(), n = added.size();
    if (length + n < kMaxOutputChars) return true;
    for (size_t start : LineStarts(output)) {
        if ((length - start) + n < kMaxOutputChars) {
            removeHead = start;
            return true;
        }
    }
    // The new text alone is too long: the output goes, and the new text
    // keeps its newest whole lines.
    removeHead = length;
    for (size_t start : LineStarts(added)) {
        if (n - start < kMaxOutputChars) {
            dropNew = start;
            return true;
        }
    }
    return false;
}

}  // namespace CMD

namespace WORKER {

namespace {

constexpr const wchar_t* kCancelQuestion =
    L"実行中のコマンドをキャンセルしますか？\n（確認中に処理が終了した場合はキャンセルできません）";
constexpr const wchar_t* kCancelAllQuestion = L"以降全てのコマンド実行をキャンセルしますか？";
constexpr const wchar_t* kCancelled = L"現在実行中のコマンドをキャンセルしました。";
constexpr const wchar_t* kEndedMeanwhile = L"問い合わせ中に処理が完了したため、キャンセルできませんでした。";
constexpr const wchar_t* kAllCancelled = L"以降全てのコマンド実行をキャンセルしました。";
constexpr const wchar_t* kOutputTooLong = L"コマンド実行結果を表示できません(最大30000文字)。\n処理を中止します。";

}  // namespace

CommandWoker::CommandWoker(const std::vector<std::wstring>& names, const std::vector<std::wstring>& commandLines,
                           const std::vector<std::wstring>& arguments, CMD::CommandView& view, int mode)
    : _names(names),
      _commandLines(commandLines),
      _arguments(arguments),
      _view(view),
      _mode(mode),
      _wake(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {
    _commandLines.resize(_names.size());
    _arguments.resize(_names.size());
}

CommandWoker::~CommandWoker() = default;

std::shared_ptr<Command_Common> CommandWoker::_current_job() {
    CSLock lock(_jobLock);
    return _job;
}

void CommandWoker::Cancel() {
    _request = true;
    SetEvent(_wake.get());
}

void CommandWoker::Stop() {
    _stopping = true;
    _raise_cancel();
    SetEvent(_wake.get());
}

DWORD CommandWoker::Wait(DWORD milliseconds) {
    auto job = _current_job();
    if (!job) return WAIT_OBJECT_0;
    return job->WaitDone(milliseconds) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

bool CommandWoker::IsDone() {
    auto job = _current_job();
    return !job || job->WaitDone(0);
}

int CommandWoker::_ask(const std::wstring& text, UINT type) {
    if (_stopping) throw STOPPED;
    const int answer = _view.Ask(text, type);
    if (_stopping) throw STOPPED;
    return answer;
}

void CommandWoker::exec() {
    if (!_start()) return;
    _shown = 0;
    size_t index = 0;
    try {
        for (; index < _names.size(); ++index) {
            _run_entry(index);
            if (!_more_entries(index)) break;
            _view.SelectHistory(static_cast<int>(index + 1) - _deletedHistory);
            _view.AppendOutput(L"\r\n");
            _shown = 0;
        }
        CV_TRACE(L"WORKER::CommandWoker::exec", L"コマンド実行完了：" + _line);
    } catch (COMMAND_WK reason) {
        auto job = _current_job();
        bool ended = true;
        if (job) {
            if (reason == CANCEL_ALL) {
                CV_TRACE(L"WORKER::CommandWoker::exec", L"コマンド実行キャンセル：" + _line);
                try {
                    _show_new_output();
                } catch (COMMAND_WK) {
                }
            }
            ended = job->WaitDone(0);
            _raise_cancel();
            {
                CSLock lock(_jobLock);
                _job.reset();
            }
            job.reset();  // ends a child that still runs
        }
        if (reason == CANCEL_ALL && !_stopping) {
            try {
                if (_request) {
                    _ask(ended ? kEndedMeanwhile : kCancelled, MB_OK);
                    _request = false;
                }
                if (_more_entries(index)) _ask(kAllCancelled, MB_OK);
            } catch (COMMAND_WK) {
            }
        }
        CV_TRACE(L"WORKER::CommandWoker::exec", L"コマンド実行完了：" + _line);
    }
    SetDone();
}

void CommandWoker::_run_entry(size_t index) {
    _line = _names[index] + L" " + _arguments[index];
    if (_view.HistoryCount() > CMD::kMaxHistoryEntries) {
        _view.DeleteHistory(0);
        ++_deletedHistory;
    }
    _view.AppendHistory(_line);
    _view.AppendOutput(_line + L"\r\n");

    std::shared_ptr<Command_Common> job;
    if (_names[index] == L"WHOIS")
        job = std::make_shared<WhoisWorker>(_arguments[index]);
    else
        job = std::make_shared<CmdWorker>(_commandLines[index]);
    {
        CSLock lock(_jobLock);
        _job = job;
    }
    _shown = 0;
    try {
        job->exec();
    } catch (const wchar_t* text) {
        CV_TRACE(L"WORKER::CommandWoker::exec", std::wstring(text ? text : L"") + L" " + _line);
        job->Stop();
    }

    bool cancelEntry = false;
    for (;;) {
        HANDLE handles[2] = {_wake.get(), job->DoneHandle()};
        WaitForMultipleObjects(handles[1] ? 2 : 1, handles, FALSE, kPollMs);
        if (_stopping) throw STOPPED;
        _show_new_output();
        if (_request) _question_flow(index, cancelEntry);
        if (cancelEntry || job->WaitDone(0)) break;
    }
    _show_new_output();
    const bool ended = job->WaitDone(0);
    const std::wstring error = job->ErrorText();
    {
        CSLock lock(_jobLock);
        _job.reset();
    }
    job.reset();  // ends a child that still runs
    if (!error.empty() && !_request) _ask(error, MB_ICONERROR);
    if (_request) {
        _ask(ended ? kEndedMeanwhile : kCancelled, MB_OK);
        _request = false;
    }
}

void CommandWoker::_question_flow(size_t index, bool& cancelEntry) {
    if (_more_entries(index)) {
        if (_ask(kCancelAllQuestion, MB_YESNO | MB_ICONQUESTION) == IDYES) throw CANCEL_ALL;
        if (_ask(kCancelQuestion, MB_YESNO | MB_ICONQUESTION) == IDYES) {
            cancelEntry = true;
            return;
        }
        _request = false;
        return;
    }
    if (_ask(kCancelQuestion, MB_YESNO | MB_ICONQUESTION) == IDYES) throw CANCEL_ALL;
    _request = false;
}

void CommandWoker::_show_new_output() {
    auto job = _current_job();
    if (!job) return;
    const std::wstring full = job->GetOutput();
    if (_shown >= full.size()) return;
    std::wstring pending = full.substr(_shown);
    _shown = full.size();
    size_t removeHead = 0, dropNew = 0;
    if (!CMD::FitOutput(_view.OutputText(), pending, removeHead, dropNew)) {
        _request = true;
        _ask(kOutputTooLong, MB_ICONERROR);
        return;
    }
    if (removeHead) _view.RemoveOutputHead(removeHead);
    _view.AppendOutput(pending.substr(dropNew));
}

}  // namespace WORKER
