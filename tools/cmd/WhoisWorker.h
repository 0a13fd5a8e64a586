#pragma once
// The WHOIS entry of the command runner: asks the WHOIS service of the
// queried name's top-level domain (its alias host under kWhoisAliasSuffix,
// TCP port 43) and delivers the answer as its output text.

#include <winsock2.h>
#include <windows.h>

#include <memory>
#include <string>
#include <thread>

#include "foundation/Synchronization.h"
#include "foundation/UniqueHandle.h"
#include "foundation/ServiceSlot.h"
#include "tools/cmd/CmdWorker.h"

namespace CMD {

// The public domain under which each top-level domain's WHOIS service has
// an alias host ("jp" + suffix for names under .jp).
constexpr const wchar_t* kWhoisAliasSuffix = L".whois-servers.net";
// The most an answer may hold.
constexpr size_t kMaxWhoisAnswer = 65534;
// How often a waiting query looks at its stop word.
constexpr DWORD kWhoisSliceMs = 100;

// Where a query goes. The platform's asks the server by its name on port
// 43 and waits 30 seconds at most for the next piece of an answer.
class WhoisEndpoint {
public:
    virtual ~WhoisEndpoint() = default;
    // The host given to the name lookup for a server name.
    virtual std::wstring Host(const std::wstring& server) = 0;
    virtual unsigned short Port() = 0;
    // How long a connection attempt or a silent server is waited for.
    virtual DWORD TimeoutMs() = 0;
};

class PlatformWhoisEndpoint : public WhoisEndpoint {
public:
    std::wstring Host(const std::wstring& server) override { return server; }
    unsigned short Port() override { return 43; }
    DWORD TimeoutMs() override { return 30000; }
};

// The program-wide endpoint (tests send queries to a server on 127.0.0.1).
using WhoisEndpointSlot = SYSTEM::ServiceSlot<WhoisEndpoint, PlatformWhoisEndpoint>;

// The server of a queried name: its last label in lower case followed by
// the alias suffix; "" when the name is no valid host name with a ".".
std::wstring WhoisServerName(const std::wstring& name);
// Every "\n" as "\r\n", an existing "\r\n" kept single.
std::wstring NormalizeLineEnds(const std::wstring& text);
// The text of a failed connection: "エラーコード : <code> \r\n" and its reason.
std::wstring WhoisConnectErrorText(int code);

}  // namespace CMD

namespace WORKER {

class WhoisWorker : public Command_Common {
public:
    // `argument` is the entry's argument text ("-h name"): the name is the
    // text after its first blank.
    WhoisWorker(std::wstring argument, HWND owner = nullptr);
    // Stops a query that still runs and waits for its thread.
    ~WhoisWorker() override;

    // Starts the query on a thread of its own and returns. When the thread
    // cannot be made, the entry ends at once with the system's text of the
    // reason as its output, as a command that cannot start does.
    void exec() override;
    // The answer once the query has ended; "" before and after a failure.
    std::wstring GetOutput() override;
    bool WaitDone(DWORD milliseconds) override;
    HANDLE DoneHandle() const override { return _complete.get(); }
    // The socket is closed and the query ends without a message.
    void Stop() override { _stopWord = 1; }
    std::wstring ErrorText() const override;

    // The query itself, on the calling thread.
    void Query();
    const std::wstring& ServerName() const { return _server; }

    // Tests: asked before the query's thread is started; false makes the
    // start fail as when the system has no thread to give.
    struct ThreadStartSeam;
    using ThreadStartSlot = SYSTEM::Slot<SYSTEM::HookSeam<ThreadStartSeam, bool()>>;

private:
    void _finish(std::wstring output, std::wstring error);

    std::wstring _argument;
    HWND _owner;
    std::wstring _server;
    std::wstring _error;
    mutable CriticalSection _lock;  // _output and _error
    SYSTEM::UniqueHandle _complete;
    std::thread _thread;
};

}  // namespace WORKER
