#pragma once
// Resolves the names of many addresses at once: per address a DNS PTR query
// and a NetBIOS query run side by side on a pool of 100 threads; the first
// that finds a name reports it and cancels its sibling. Each address is
// reported exactly once through the callback ("" when nothing was found).

#include <windows.h>

#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/Synchronization.h"
#include "foundation/UniqueHandle.h"
#include "net/DnsQuerier.h"
#include "net/NbtQuery.h"

namespace IP {

class RequestGroup;
using ResolveCallback = std::function<void(const std::wstring& address, const std::wstring& name)>;

class _Callback {
public:
    struct Result {
        bool ok = false;
        std::wstring name;
    };
    _Callback(std::wstring address, std::wstring queryName, DWORD timeout, ResolveCallback callback,
              RequestGroup* group);
    virtual ~_Callback() = default;
    virtual void Run() = 0;
    virtual void Cancel() = 0;
    virtual Result Query(const std::wstring& address, const std::wstring& queryName, DWORD timeout) = 0;

    std::wstring address;
    std::wstring queryName;
    DWORD timeout;
    ResolveCallback callback;
    RequestGroup* group;
};

class _SyncCallback : public _Callback {
public:
    using _Callback::_Callback;
    void Run() override;
};

class _CallbackDNSQ : public _SyncCallback {
public:
    using _SyncCallback::_SyncCallback;
    void Cancel() override;
    Result Query(const std::wstring& address, const std::wstring& queryName, DWORD timeout) override;

private:
    CriticalSection _lock;  // publishes the query to Cancel
    std::shared_ptr<DnsQuerier> _query;
};

class _CallbackNBT : public _SyncCallback {
public:
    _CallbackNBT(std::wstring address, std::wstring queryName, DWORD timeout, ResolveCallback callback,
                 RequestGroup* group);
    void Cancel() override;
    Result Query(const std::wstring& address, const std::wstring& queryName, DWORD timeout) override;

private:
    // Set by Cancel: the running query stops waiting for nbtstat.
    SYSTEM::UniqueHandle _cancel{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
};

class RequestGroup {
public:
    CriticalSection lock;
    std::vector<std::unique_ptr<_Callback>> jobs;
    unsigned finished = 0;
    SYSTEM::UniqueHandle done{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    bool found = false;
};

class CallbackPool {
public:
    // Starts the threads; throws std::system_error when one cannot start.
    explicit CallbackPool(unsigned threads = 100);
    ~CallbackPool();
    CallbackPool(const CallbackPool&) = delete;
    CallbackPool& operator=(const CallbackPool&) = delete;

    void Post(_Callback* job);
    size_t ThreadCount() const { return _threads.size(); }

private:
    void _worker();
    std::list<std::unique_ptr<std::thread>> _threads;
    std::deque<_Callback*> _queue;
    CriticalSection _lock;
    SYSTEM::UniqueHandle _semaphore{CreateSemaphoreW(nullptr, 0, 2147483647, nullptr)};
};

class HostResolver {
public:
    HostResolver(DWORD timeoutMs, ResolveCallback callback);
    // Waits for every group, then stops the pool.
    ~HostResolver();
    HostResolver(const HostResolver&) = delete;
    HostResolver& operator=(const HostResolver&) = delete;

    // Posts the queries of one address (NetBIOS only when queryName is not
    // empty) and returns at once.
    void Request(std::wstring address, std::wstring queryName);
    // Waits for every group posted so far.
    void WaitAll();
    // The done events of the groups, in posting order.
    std::vector<HANDLE> DoneEvents();

private:
    std::unique_ptr<CallbackPool> _pool;
    CriticalSection _lock;
    DWORD _timeout;
    ResolveCallback _callback;
    std::list<std::unique_ptr<RequestGroup>> _groups;
};

}  // namespace IP
