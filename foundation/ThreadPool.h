#pragma once
// A fixed set of threads that run Worker jobs in push order.
//
// The pool never owns its jobs: whoever pushes a job keeps it alive until it
// is done (or cancelled) and deletes it afterwards.

#include <windows.h>
#include <functional>
#include <list>
#include <memory>
#include <vector>

#include "CriticalSection.h"
#include "UniqueHandle.h"
#include "Worker.h"

namespace SYSTEM {

class ThreadPool {
public:
    // Stack reserved per pool thread: small, so that a 32-bit process can run
    // the 1,024 threads a search may ask for.
    static constexpr unsigned kStackReservation = 256 * 1024;

    // Starts `threads` threads. Throws std::system_error
    // (resource_unavailable_try_again) when a thread cannot be created.
    explicit ThreadPool(unsigned threads);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    void Push(Worker* job);
    // Cancels every pending job (they are dropped and never run) and asks
    // every running job to stop.
    void CancelAll();

    // Called by a job on the thread that runs it, right before it signals
    // done (WORKER::Worker_Base::SetDone does): when a pool thread runs the
    // job, the job leaves the pool's running list here, so that no CancelAll
    // reaches it once its owner may delete it. A job must not hold a lock
    // that its Cancel takes while it signals done.
    static void LeaveRunning(Worker* job);

    size_t ThreadCount() const { return _threads.size(); }
    // Tests: asked before each thread is set up (its number from 0); false
    // makes the thread's idle event fail as when the system has none to give.
    static std::function<bool(unsigned)> threadSetupHook;
    size_t PendingCount();
    size_t RunningCount();

private:
    struct ThreadRecord {
        ThreadPool* pool;
        HANDLE idle;
    };
    static unsigned __stdcall _thread_entry(void* arg);
    // Marks a job taken from the pending list as started, so that a cancel
    // from then on leaves the done signal to its exec. False when a cancel
    // came first: the job is done already and is not run.
    static bool _claim(Worker* job);
    void _loop(HANDLE idle);
    void _shutdown();
    [[noreturn]] void _fail();

    std::list<UniqueHandle> _threads;
    std::list<Worker*> _pending;
    std::list<Worker*> _running;
    UniqueHandle _semaphore;
    std::vector<std::unique_ptr<UniqueHandle>> _idle;
    CriticalSection _pool_lock;
    CriticalSection _pending_lock;
    CriticalSection _running_lock;
    volatile LONG _stop = 0;
};

}  // namespace SYSTEM
