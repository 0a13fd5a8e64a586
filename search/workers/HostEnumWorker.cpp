#include "search/workers/HostEnumWorker.h"

#include "foundation/Trace.h"

namespace WORKER {

HostEnumWorker::HostEnumWorker(SYSTEM::ThreadPool* pool, NETRESOURCEW* resource, HostFn onHost,
                               std::function<void()> onComplete)
    : _pool(pool), _resource(resource), _on_host(std::move(onHost)), _on_complete(std::move(onComplete)) {}

HostEnumWorker::HostEnumWorker(HostEnumWorker* parent, std::shared_ptr<IP::WNetResource> entries,
                               NETRESOURCEW* resource)
    : _pool(parent->_pool),
      _resource(resource),
      _on_host(parent->_on_host),
      _join(parent->_join),
      _parent(parent),
      _resource_owner(std::move(entries)) {}

HostEnumWorker::~HostEnumWorker() {
    std::vector<std::unique_ptr<HostEnumWorker>> children;
    {
        CSLock lock(_lock);
        children.swap(_children);
    }
    for (auto& child : children) child->Wait(INFINITE);
}

bool HostEnumWorker::_same_name(const std::wstring& a, const std::wstring& b) {
    // Computer and workgroup names are compared as Windows does: without case.
    return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

void HostEnumWorker::exec() {
    if (!_start()) return;  // cancelled before it ran: Cancel has ended it
    _group = _resource && _resource->lpRemoteName ? _resource->lpRemoteName : L"";
    if (IsCancelled()) return _abort();

    if (!_join) {
        // The top job reports this computer first when it belongs to the
        // enumerated group (or no group is given).
        _join = std::make_shared<IP::JoinInfo>();
        if (!_join->computerName.empty() && (_group.empty() || _same_name(_group, _join->workgroup))) {
            NtwkHostInfo self;
            self.host = _join->computerName;
            self.domain = _join->workgroup;
            self.is_computer = true;
            if (_on_host) _on_host(self);
        }
    }

    auto entries = std::make_shared<IP::WNetResource>();
    if (!entries->EnumChildren(_resource)) return _abort();
    _entries = entries;

    for (DWORD i = 0; i < entries->count; ++i) {
        if (IsCancelled()) return _abort();
        NETRESOURCEW* entry = const_cast<NETRESOURCEW*>(&entries->Children()[i]);
        if (entry->dwDisplayType == RESOURCEDISPLAYTYPE_SERVER) {
            std::wstring name = entry->lpRemoteName ? entry->lpRemoteName : L"";
            if (name.rfind(L"\\\\", 0) == 0) name.erase(0, 2);
            if (_same_name(name, _join->computerName) && _same_name(_group, _join->workgroup)) continue;
            NtwkHostInfo host;
            host.host = name;
            host.domain = _group;
            host.is_computer = true;
            if (_on_host) _on_host(host);
        } else if (entry->dwUsage & RESOURCEUSAGE_CONTAINER) {
            auto child = std::unique_ptr<HostEnumWorker>(new HostEnumWorker(this, entries, entry));
            HostEnumWorker* posted = child.get();
            bool cancelled = false;
            {
                CSLock lock(_lock);
                // Checked under the lock that Cancel takes: a cancel either
                // finds the new child in the list or stops it being posted.
                cancelled = IsCancelled();
                if (!cancelled) {
                    _children.push_back(std::move(child));
                    ++_open_parts;
                }
            }
            if (cancelled) return _abort();
            _pool->Push(posted);
        }
    }
    _part_ended();  // `this` may be gone from here on
}

void HostEnumWorker::_abort() {
    SYSTEM::Trace(L"WORKER::HostEnumWorker::exec", __LINE__, L"ネットワークリソース列挙失敗");
    _part_ended();
}

void HostEnumWorker::_part_ended() {
    if (--_open_parts == 0) _finish();
}

void HostEnumWorker::_finish() {
    if (_on_complete) _on_complete();
    HostEnumWorker* parent = _parent;
    // Once done, the parent's destructor may delete this job: nothing below
    // touches it.
    SetDone();
    if (parent) parent->_part_ended();
}

void HostEnumWorker::_cancel_tree() {
    CSLock lock(_lock);
    // Children only get their cancel event: one still waiting in the pool
    // runs, sees it and ends at once, so the pool never holds a job that has
    // been deleted.
    for (auto& child : _children) child->_cancel_tree();
    _raise_cancel();
}

void HostEnumWorker::Cancel() {
    _cancel_tree();
    HostEnumWorker* parent = _parent;
    Worker_Base::Cancel();
    // Not started: the pool dropped the job (or it was cancelled before it
    // was posted); it never runs, so it ends its part of the parent here.
    if (!IsStarted() && !_dropped.exchange(true) && parent) parent->_part_ended();
}

}  // namespace WORKER
