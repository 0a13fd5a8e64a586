#pragma once
// A console command run as a hidden child process whose standard output and
// error go into a pipe; the owner polls the output without blocking.

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Pipe.h"

namespace SYSTEM {

// Turns the bytes of a stream in the ANSI code page into text, read by read:
// a double-byte character split between two reads waits for its second byte.
class AnsiStreamDecoder {
public:
    explicit AnsiStreamDecoder(UINT codePage = CP_ACP) : _codePage(codePage) {}
    std::wstring Feed(std::string_view bytes);
    // The end of the stream: a lone lead byte left over is converted as it is.
    std::wstring Flush();

private:
    UINT _codePage;
    std::string _carry;
};

// The full path of a program of the system folder ("cmd" gives
// C:\Windows\system32\cmd.exe); empty when there is none. A 32-bit process on
// 64-bit Windows looks in the native system folder first.
std::wstring FindSystemProgram(const std::wstring& name);
// The paths FindSystemProgram looks at, in order, for a process that is (or
// is not) a 32-bit process on 64-bit Windows; empty for a name with a
// folder in it.
std::vector<std::wstring> SystemProgramCandidates(const std::wstring& name, bool wow64);
// The system's message text of an error code, without its line end.
std::wstring SystemErrorText(DWORD code);

class CommandRunner {
public:
    // Starts the command at once. A program named without a folder runs
    // from the system folder only: one that is not there is not started
    // (StartError() then tells ERROR_FILE_NOT_FOUND). A command that cannot
    // start leaves the output empty. The pipe's exception leaves here.
    explicit CommandRunner(const std::wstring& commandLine);
    virtual ~CommandRunner();
    CommandRunner(const CommandRunner&) = delete;
    CommandRunner& operator=(const CommandRunner&) = delete;

    // Takes what the child has written so far and returns all the output
    // since the start. Once the child has ended and its output is drained,
    // the pipe is closed and later calls return the same text.
    const std::wstring& ReadOutput();
    // Asks the child's windows to close, waits up to the time limit and
    // then terminates it; releases its handles.
    void Wait(DWORD timeoutMs = 10000);

    // Signalled when the child has ended (null when it did not start).
    HANDLE ProcessHandle() const { return _pi.hProcess; }
    bool Started() const { return _pi.hProcess != nullptr; }
    bool Finished() const { return !_pipe; }
    // Why the command did not start (0 when it did, or before Start).
    DWORD StartError() const { return _startError; }
    // The child's exit code once it has ended; false while it runs, when
    // it never started or after Wait released it.
    bool GetExitCode(DWORD& code) const;
    // Starts the command (once; the public constructor already has).
    void Start();

protected:
    // For derived runners that start the command themselves.
    CommandRunner(const std::wstring& commandLine, bool startNow);

private:
    bool _process_ended() const;
    void _drain();

    SECURITY_ATTRIBUTES _sa{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    std::unique_ptr<Pipe> _pipe;
    STARTUPINFOW _si{};
    PROCESS_INFORMATION _pi{};
    std::wstring _output;
    std::wstring _commandLine;
    AnsiStreamDecoder _decoder;
    bool _started = false;
    DWORD _startError = 0;
};

}  // namespace SYSTEM
