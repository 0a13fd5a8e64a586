#pragma once
// One NetBIOS name query: the system's nbtstat run against one address, with
// a slot of the process-wide limiter held for the query's whole life.

#include <windows.h>

#include <memory>
#include <string>

#include "foundation/CommandRunner.h"

namespace IP {

class NbtQuery {
public:
    // Takes a limiter slot (may wait) and starts nbtstat for the address.
    // Only a valid IPv4 address reaches the command line, as its canonical text;
    // for anything else no command runs and no name is ever found.
    explicit NbtQuery(std::wstring address);
    ~NbtQuery();
    NbtQuery(const NbtQuery&) = delete;
    NbtQuery& operator=(const NbtQuery&) = delete;

    // The name in nbtstat's output so far, or "".
    std::wstring _parse_name();

    // The running command; null when none was started.
    SYSTEM::CommandRunner* Command() { return _command.get(); }
    // Signalled when nbtstat has ended; null when it did not start.
    HANDLE ProcessHandle() const { return _command ? _command->ProcessHandle() : nullptr; }
    // Waits for nbtstat to end (see CommandRunner::Wait).
    void WaitCommand(DWORD timeoutMs = 10000);

    // The command line for an address text: the full path of the system's
    // nbtstat, "-A" and the canonical address; "" for no valid address.
    static std::wstring CommandLine(const std::wstring& address);
    // The name a name table holds before the first unique "<00>" marker.
    static std::wstring ParseNameTable(const std::wstring& output);

private:
    std::wstring _name;
    std::unique_ptr<SYSTEM::CommandRunner> _command;
};

}  // namespace IP
