#pragma once
// Asynchronous DNS queries: one object is one query, started when it is made.

#include <winsock2.h>
#include <windows.h>
#include <windns.h>

#include <list>
#include <memory>
#include <string>

#include "foundation/Synchronization.h"
#include "foundation/UniqueHandle.h"

namespace IP {

class DnsQuerier {
public:
    virtual ~DnsQuerier() = default;
    // Stops a query still running; waits a bounded time for it to end.
    virtual void Cancel() = 0;
    // True when the query has ended within `timeoutMs`.
    virtual bool Wait(DWORD timeoutMs) = 0;
    // The names found so far (empty until the query has ended).
    virtual std::list<std::wstring> GetResult() = 0;
};

// The query through the system's DNS client (DnsQueryEx). The state lives in
// a block shared with the platform's completion, so that a completion that
// comes after a failed cancel never writes into freed memory.
class DnsQuerier_base : public DnsQuerier {
public:
    // How long Cancel and the destructor wait for the platform after asking
    // it to cancel.
    static constexpr DWORD kCancelWaitMs = 5000;

    DnsQuerier_base(const std::wstring& queryName, WORD queryType);
    ~DnsQuerier_base() override;
    void Cancel() override;
    bool Wait(DWORD timeoutMs) override;
    std::list<std::wstring> GetResult() override;

    // Names of a result record; the base knows none.
    virtual std::list<std::wstring> GetNames(const DNS_QUERY_RESULT& result);

    struct State;

protected:
    // Starts the query; derived classes call it at the end of their
    // constructor so that GetNames is theirs.
    void _start();

private:
    std::shared_ptr<State> _state;
    std::wstring _queryName;
    WORD _queryType;
};

class DnsQuerier_PTR : public DnsQuerier_base {
public:
    explicit DnsQuerier_PTR(const std::wstring& queryName);
    std::list<std::wstring> GetNames(const DNS_QUERY_RESULT& result) override;
};

// A running PTR query for the name through the current resolver backend.
std::unique_ptr<DnsQuerier> CreatePtrQuery(const std::wstring& queryName);

}  // namespace IP
