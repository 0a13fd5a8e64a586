#pragma once
// A fixed set of threads that run Worker jobs in push order.
//
// The pool never owns its jobs: whoever pushes a job keeps it alive until it
// is done (or cancelled) and deletes it afterwards. A WORKER::Worker_Base job
// leaves the pool (its queue or the thread running it) before it signals
// done, so once its Wait has returned no call of the pool reaches it again.

#include <windows.h>

#include <atomic>
#include <functional>
#include <list>
#include <memory>

#include "foundation/ServiceSlot.h"
#include "foundation/Synchronization.h"
#include "UniqueHandle.h"
#include "Worker.h"

namespace SYSTEM {

// What a pool thread is running. A job that knows its pool reaches its
// place through this while it runs.
struct PoolSlot {
    ThreadPool* pool = nullptr;
    Worker* job = nullptr;  // null while idle or once the job has left
};

class ThreadPool {
public:
    // Stack reserved per pool thread: small, so that a 32-bit process can run
    // the 1,024 threads a search may ask for.
    static constexpr unsigned kStackReservation = 256 * 1024;

    // Starts `threads` threads. Throws std::system_error
    // (resource_unavailable_try_again) when a thread cannot be created; the
    // threads already started have ended then.
    explicit ThreadPool(unsigned threads);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    void Push(Worker* job);
    // Cancels every pending job (they are dropped and never run) and asks
    // every running job to stop. It reaches every job that is queued or
    // running and no job that has signalled done.
    void CancelAll();

    size_t ThreadCount() const { return _threads.size(); }
    size_t PendingCount();
    size_t RunningCount();

    // Tests: asked before each thread is started (its number from 0); false
    // makes the start fail as when the system has no thread to give.
    struct ThreadSetupSeam;
    using ThreadSetupSlot = Slot<HookSeam<ThreadSetupSeam, bool(unsigned index)>>;

private:
    friend class WORKER::Worker_Base;

    static unsigned __stdcall _thread_entry(void* arg);
    void _loop(PoolSlot& slot);
    // Takes a job out of the pool (the queue or its thread's slot); called
    // by the job before it signals done.
    void _leave(WORKER::Worker_Base* job);
    void _shutdown();
    [[noreturn]] void _fail();

    // One slot per thread, made before any thread starts and kept until the
    // last one has ended.
    const unsigned _slot_count;
    std::unique_ptr<PoolSlot[]> _slots;
    std::list<UniqueHandle> _threads;
    std::list<Worker*> _pending;
    UniqueHandle _semaphore;
    CriticalSection _pool_lock;  // the threads, while they start and end
    CriticalSection _jobs_lock;  // _pending, the slots' jobs, the jobs' places
    std::atomic<bool> _stop{false};
};

}  // namespace SYSTEM
