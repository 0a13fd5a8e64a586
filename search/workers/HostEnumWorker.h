#pragma once
// Walks a network provider's resource tree (domains and workgroups, their
// servers) and hands every computer found to the searcher. Nested
// containers are walked by child jobs on the same pool, in parallel.
//
// No job ever waits on its own pool for another job: a job that has posted
// children returns from exec at once, and the last of its children to end
// finishes it. A job is done when its own enumeration and every job below
// it have ended, so waiting for the top job waits for the whole tree.
//
// Deleting the top job deletes its children. A child can be done while its
// pool thread has not yet let go of it, so the owner deletes the top job
// only after the pool has ended (as a searcher does: pool first, then its
// workers).

#include <winsock2.h>
#include <windows.h>
#include <winnetwk.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Synchronization.h"
#include "foundation/ThreadPool.h"
#include "foundation/Worker.h"
#include "net/NetQueries.h"
#include "search/HostRecords.h"

namespace WORKER {

class HostEnumWorker : public Worker_Base {
public:
    using HostFn = std::function<void(const NtwkHostInfo&)>;

    // `resource` stays the caller's and must live until the job is done.
    // onHost is called from several pool threads at once. onComplete runs
    // once, when the whole tree has ended (also after a cancel or a failed
    // enumeration).
    HostEnumWorker(SYSTEM::ThreadPool* pool, NETRESOURCEW* resource, HostFn onHost,
                   std::function<void()> onComplete);
    // Waits for every child job and deletes it.
    ~HostEnumWorker() override;

    void exec() override;
    // Cancels every job below this one, then this one.
    void Cancel() override;

    const std::wstring& Group() const { return _group; }

private:
    // A child job on one entry of the parent's enumeration; it keeps that
    // enumeration's buffer alive.
    HostEnumWorker(HostEnumWorker* parent, std::shared_ptr<IP::WNetResource> entries, NETRESOURCEW* resource);

    void _cancel_tree();
    void _abort();
    // One of the parts of this job ended: its own enumeration, or the tree
    // of one child. The last one finishes the job.
    void _part_ended();
    void _finish();
    static bool _same_name(const std::wstring& a, const std::wstring& b);

    SYSTEM::ThreadPool* _pool;
    NETRESOURCEW* _resource;
    std::wstring _group;
    HostFn _on_host;
    std::function<void()> _on_complete;
    std::vector<std::unique_ptr<HostEnumWorker>> _children;
    CriticalSection _lock;  // guards the child list
    std::shared_ptr<IP::JoinInfo> _join;
    HostEnumWorker* _parent = nullptr;
    std::shared_ptr<IP::WNetResource> _resource_owner;  // the parent's entries (children only)
    std::shared_ptr<IP::WNetResource> _entries;         // this job's enumeration
    std::atomic<long> _open_parts{1};
    std::atomic<bool> _dropped{false};
};

}  // namespace WORKER
