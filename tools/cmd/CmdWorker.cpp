#include "tools/cmd/CmdWorker.h"

#include "foundation/Trace.h"

namespace WORKER {

CmdWorker::CmdWorker(std::wstring commandLine, HWND owner) : _commandLine(std::move(commandLine)), _owner(owner) {}

CmdWorker::~CmdWorker() { Terminate(); }

void CmdWorker::exec() {
    if (!_start()) return;
    _runner = std::make_unique<SYSTEM::CommandRunner>(_commandLine);
    if (!_runner->Started()) {
        _startError = _runner->StartError();
        _output = SYSTEM::SystemErrorText(_startError ? _startError : ERROR_FILE_NOT_FOUND) + L"\r\n";
        CV_TRACE(L"WORKER::CmdWorker::exec", L"not started: " + _commandLine + L" " + _output);
        SetDone();
    }
}

std::wstring CmdWorker::GetOutput() {
    if (!_runner || !_runner->Started()) return _output;
    return _runner->ReadOutput();
}

bool CmdWorker::WaitDone(DWORD milliseconds) {
    if (!_runner) return IsDone();
    if (!_runner->Started()) return true;
    HANDLE process = _runner->ProcessHandle();
    return !process || WaitForSingleObject(process, milliseconds) == WAIT_OBJECT_0;
}

HANDLE CmdWorker::DoneHandle() const {
    if (_runner && _runner->Started()) return _runner->ProcessHandle();
    return DoneEvent();
}

bool CmdWorker::GetExitCode(DWORD& code) const {
    if (_hasExitCode) {
        code = _exitCode;
        return true;
    }
    return _runner && _runner->GetExitCode(code);
}

void CmdWorker::Terminate() {
    _stopWord = 1;
    if (!_runner) return;
    if (_runner->Started()) {
        // What the child wrote stays the job's output.
        _output = _runner->ReadOutput();
        DWORD code = 0;
        if (_runner->GetExitCode(code)) {
            _hasExitCode = true;
            _exitCode = code;
        }
    }
    // Ends a child that still runs and releases its handles.
    _runner.reset();
    SetDone();
}

}  // namespace WORKER
