#pragma once
// The workgroups and domains of the Windows network, listed on a thread of
// their own. A settings dialog posts a request (a list callback and a finish
// callback) when it opens and cancels when it closes; each pass serves every
// request that arrived meanwhile with one enumeration.
//
// Cancel never waits: requests it drops are never called back, and neither
// is any request of a batch the thread has already taken (each request
// carries a token of the posting generation that Cancel invalidates).

#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "foundation/Synchronization.h"

namespace IP {

struct WorkgroupRequest {
    std::function<void(std::list<std::wstring>&)> onList;
    std::function<void()> onFinish;
    std::shared_ptr<std::atomic<bool>> alive;  // false once cancelled
};

class WorkgroupCache {
public:
    using ListFn = std::function<void(std::list<std::wstring>&)>;
    using FinishFn = std::function<void()>;

    // Starts the thread; throws std::system_error when it cannot start.
    WorkgroupCache();
    // Ends the thread: still-pending requests get their finish callback only.
    ~WorkgroupCache();
    WorkgroupCache(const WorkgroupCache&) = delete;
    WorkgroupCache& operator=(const WorkgroupCache&) = delete;

    void Request(ListFn onList, FinishFn onFinish);
    void Cancel();
    bool IsBusy() const { return _busy.load(); }

    // The program-wide cache, made by the start-up code.
    static void StartGlobal();
    static WorkgroupCache* Global();
    static void StopGlobal();
    // True while the program-wide cache enumerates workgroups.
    static bool GlobalBusy();

    // The names of one pass: children of the Windows network provider,
    // else this computer's workgroup.
    std::list<std::wstring> _gather();

private:
    void exec();
    void _run();
    bool _stopped() const { return _stop.load(); }

    std::atomic<bool> _running{true};
    std::thread _thread;
    std::set<WorkgroupRequest*> _pending;
    SlimLock _lock;
    SlimCondition _wake;
    SlimCondition _taken;
    std::atomic<bool> _stop{true};
    std::atomic<bool> _busy{false};
    std::shared_ptr<std::atomic<bool>> _generation = std::make_shared<std::atomic<bool>>(true);
};

}  // namespace IP
