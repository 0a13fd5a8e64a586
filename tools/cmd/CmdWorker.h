#pragma once
// Jobs whose product is an output text: a console command run as a hidden
// child process (CmdWorker) or a WHOIS query (WhoisWorker). The command
// runner's worker starts a job, polls its output and waits for its end.

#include <windows.h>

#include <atomic>
#include <memory>
#include <string>

#include "foundation/CommandRunner.h"
#include "foundation/Worker.h"

namespace WORKER {

class Command_Common : public Worker_Base {
public:
    ~Command_Common() override = default;

    // Starts the job and returns at once.
    void exec() override = 0;
    // Everything produced so far; never blocks.
    virtual std::wstring GetOutput() = 0;
    // True when the job's product is complete (waits up to the time).
    virtual bool WaitDone(DWORD milliseconds) = 0;
    // Signalled once the product is complete (null: it never will be).
    virtual HANDLE DoneHandle() const = 0;
    // Ends the job early (a child is terminated, a query's socket closed).
    virtual void Stop() = 0;
    // A failure the user is told about once the job has ended ("" if none).
    virtual std::wstring ErrorText() const { return std::wstring(); }

protected:
    // Set by Stop; a job that sees it ends without a message.
    std::atomic<unsigned long> _stopWord{0};
    std::wstring _output;
};

class CmdWorker : public Command_Common {
public:
    // `owner` is the creator's window, kept with the job and not used by it.
    CmdWorker(std::wstring commandLine, HWND owner = nullptr);
    // Ends a child that still runs.
    ~CmdWorker() override;

    // Starts the command line as it is. A command that cannot start ends
    // the job at once with the system's text of the reason as its output.
    void exec() override;
    std::wstring GetOutput() override;
    bool WaitDone(DWORD milliseconds) override;
    HANDLE DoneHandle() const override;
    void Stop() override { Terminate(); }
    // Ends a running child (exit code 0xFFFFFFFF).
    void Terminate();

    const std::wstring& CommandLine() const { return _commandLine; }
    HWND Owner() const { return _owner; }
    // Why the command did not start (0 when it did).
    DWORD StartError() const { return _startError; }
    // The child's exit code once it has ended.
    bool GetExitCode(DWORD& code) const;

private:
    std::unique_ptr<SYSTEM::CommandRunner> _runner;
    std::wstring _commandLine;
    HWND _owner;
    DWORD _startError = 0;
    bool _hasExitCode = false;
    DWORD _exitCode = 0;
};

}  // namespace WORKER
