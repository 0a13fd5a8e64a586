#include "HostResolver.h"

#include <system_error>

namespace IP {

_Callback::_Callback(std::wstring address, std::wstring queryName, DWORD timeout, ResolveCallback callback,
                     RequestGroup* group)
    : address(std::move(address)),
      queryName(std::move(queryName)),
      timeout(timeout),
      callback(std::move(callback)),
      group(group) {}

void _SyncCallback::Run() {
    Result result = Query(address, queryName, timeout);
    CSLock lock(group->lock);
    const unsigned jobs = static_cast<unsigned>(group->jobs.size());
    if (group->finished >= jobs) return;
    ++group->finished;
    if (group->finished < jobs) {
        if (result.ok && !group->found) {
            group->found = true;
            for (auto& job : group->jobs) job->Cancel();
            callback(address, result.name);
        }
    } else {
        if (!group->found) callback(address, result.ok ? result.name : std::wstring());
        SetEvent(group->done.get());
    }
}

void _CallbackDNSQ::Cancel() {
    std::shared_ptr<DnsQuerier> query;
    {
        CSLock lock(_lock);
        query = _query;
    }
    if (query) query->Cancel();
}

_Callback::Result _CallbackDNSQ::Query(const std::wstring&, const std::wstring& name, DWORD wait) {
    std::shared_ptr<DnsQuerier> query(CreatePtrQuery(name));
    {
        CSLock lock(_lock);
        _query = query;
    }
    Result result;
    if (query->Wait(wait)) {
        auto names = query->GetResult();
        if (!names.empty()) result = {true, names.front()};
    }
    return result;
}

_CallbackNBT::_CallbackNBT(std::wstring address, std::wstring queryName, DWORD timeout, ResolveCallback callback,
                           RequestGroup* group)
    : _SyncCallback(std::move(address), std::move(queryName), timeout, std::move(callback), group) {}

void _CallbackNBT::Cancel() { SetEvent(_cancel.get()); }

_Callback::Result _CallbackNBT::Query(const std::wstring& addr, const std::wstring&, DWORD wait) {
    Result result;
    if (WaitForSingleObject(_cancel.get(), 0) == WAIT_OBJECT_0) return result;
    NbtQuery query(addr);
    HANDLE process = query.ProcessHandle();
    if (!process) return result;
    HANDLE handles[2] = {process, _cancel.get()};
    if (WaitForMultipleObjects(2, handles, FALSE, wait) == WAIT_OBJECT_0) {
        std::wstring name = query._parse_name();
        if (!name.empty()) result = {true, name};
    }
    return result;
}

CallbackPool::CallbackPool(unsigned threads) {
    try {
        for (unsigned i = 0; i < threads; ++i) _threads.push_back(std::make_unique<std::thread>([this] { _worker(); }));
    } catch (...) {
        ReleaseSemaphore(_semaphore.get(), static_cast<LONG>(_threads.size()), nullptr);
        for (auto& t : _threads) t->join();
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    }
}

CallbackPool::~CallbackPool() {
    {
        CSLock lock(_lock);
        _queue.clear();
        ReleaseSemaphore(_semaphore.get(), static_cast<LONG>(_threads.size()), nullptr);
    }
    for (auto& t : _threads) t->join();
}

void CallbackPool::Post(_Callback* job) {
    CSLock lock(_lock);
    _queue.push_back(job);
    ReleaseSemaphore(_semaphore.get(), 1, nullptr);
}

void CallbackPool::_worker() {
    for (;;) {
        WaitForSingleObject(_semaphore.get(), INFINITE);
        _Callback* job;
        {
            CSLock lock(_lock);
            if (_queue.empty()) return;
            job = _queue.front();
            _queue.pop_front();
        }
        job->Run();
    }
}

HostResolver::HostResolver(DWORD timeoutMs, ResolveCallback callback)
    : _pool(std::make_unique<CallbackPool>(100)), _timeout(timeoutMs), _callback(std::move(callback)) {}

HostResolver::~HostResolver() {
    WaitAll();
    // The threads end before the groups go: the last job of a group still
    // leaves the group's lock after signalling it.
    _pool.reset();
}

void HostResolver::Request(std::wstring address, std::wstring queryName) {
    auto group = std::make_unique<RequestGroup>();
    RequestGroup* g = group.get();
    if (!queryName.empty())
        g->jobs.push_back(std::make_unique<_CallbackNBT>(address, queryName, _timeout, _callback, g));
    g->jobs.push_back(std::make_unique<_CallbackDNSQ>(address, queryName, _timeout, _callback, g));
    {
        CSLock lock(_lock);
        _groups.push_back(std::move(group));
    }
    for (auto& job : g->jobs) _pool->Post(job.get());
}

std::vector<HANDLE> HostResolver::DoneEvents() {
    CSLock lock(_lock);
    std::vector<HANDLE> events;
    for (auto& g : _groups) events.push_back(g->done.get());
    return events;
}

void HostResolver::WaitAll() {
    for (HANDLE e : DoneEvents()) WaitForSingleObject(e, INFINITE);
}

}  // namespace IP
