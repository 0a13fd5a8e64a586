#include "WorkgroupCache.h"

#include <system_error>

#include "foundation/ScopeExit.h"
#include "net/NetApi.h"
#include "net/NetQueries.h"
#include "foundation/Synchronization.h"

namespace IP {

namespace {

std::unique_ptr<WorkgroupCache>& GlobalSlot() {
    static std::unique_ptr<WorkgroupCache> cache;
    return cache;
}

}  // namespace

void WorkgroupCache::StartGlobal() {
    if (!GlobalSlot()) GlobalSlot() = std::make_unique<WorkgroupCache>();
}
WorkgroupCache* WorkgroupCache::Global() { return GlobalSlot().get(); }
void WorkgroupCache::StopGlobal() { GlobalSlot().reset(); }
bool WorkgroupCache::GlobalBusy() { return GlobalSlot() && GlobalSlot()->IsBusy(); }

WorkgroupCache::WorkgroupCache() {
    try {
        _thread = std::thread([this] { exec(); });
    } catch (const std::system_error&) {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    }
}

WorkgroupCache::~WorkgroupCache() {
    {
        SlimGuard guard(_lock);
        _stop = true;
        _running = false;
    }
    _wake.WakeAll();
    if (_thread.joinable()) _thread.join();
}

void WorkgroupCache::Request(ListFn onList, FinishFn onFinish) {
    auto* request = new WorkgroupRequest{std::move(onList), std::move(onFinish), nullptr};
    {
        SlimGuard guard(_lock);
        request->alive = _generation;
        _stop = false;
        _pending.insert(request);
    }
    _wake.WakeAll();
}

void WorkgroupCache::Cancel() {
    SlimGuard guard(_lock);
    for (auto* request : _pending) delete request;
    _pending.clear();
    _stop = true;
    // Requests already taken by the thread belong to this generation too.
    *_generation = false;
    _generation = std::make_shared<std::atomic<bool>>(true);
    _taken.WakeAll();
}

void WorkgroupCache::exec() { _run(); }

std::list<std::wstring> WorkgroupCache::_gather() {
    std::list<std::wstring> names;
    wchar_t provider[] = L"Microsoft Windows Network";
    wchar_t empty[] = L"";
    NETRESOURCEW root{};
    root.dwScope = RESOURCE_GLOBALNET;
    root.dwType = RESOURCETYPE_ANY;
    root.dwDisplayType = RESOURCEDISPLAYTYPE_DOMAIN;
    root.lpRemoteName = empty;
    root.lpProvider = provider;
    WNetResource children;
    if (!children.EnumChildren(&root)) return names;
    if (_stopped()) return names;
    const NETRESOURCEW* child = children.Children();
    for (DWORD i = 0; i < children.count && !_stopped(); ++i)
        if (child[i].lpRemoteName) names.push_back(child[i].lpRemoteName);
    if (_stopped() || !names.empty()) return names;
    WkstaRecord local;
    if (CurrentNetApi()->WkstaGetInfo(L"", local) == 0 && !_stopped()) names.push_back(local.langroup);
    return names;
}

void WorkgroupCache::_run() {
    SYSTEM::ScopeExit exitGuard([this] {
        SlimGuard guard(_lock);
        for (auto* request : _pending) {
            if (*request->alive && request->onFinish) request->onFinish();
            delete request;
        }
        _pending.clear();
        _taken.WakeAll();
    });
    while (_running) {
        std::set<WorkgroupRequest*> batch;
        {
            SlimHold lock(_lock);
            _wake.WaitUntil(lock, [this] { return !_pending.empty() || !_running; });
            if (_stop) {
                if (!_running) break;
                continue;
            }
            batch.swap(_pending);
            _taken.WakeAll();
        }
        std::list<std::wstring> names;
        _busy = true;
        SYSTEM::ScopeExit batchGuard([&] {
            _busy = false;
            for (auto* request : batch) {
                // A request cancelled after the thread took it is dropped.
                if (*request->alive && request->onList) request->onList(names);
                if (*request->alive && request->onFinish) request->onFinish();
                delete request;
            }
        });
        if (_stopped() || batch.empty()) continue;
        names = _gather();
    }
}

}  // namespace IP
