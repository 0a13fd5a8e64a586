#pragma once
// A fixed set of threads that run Worker jobs in push order.
//
// The pool never owns its jobs: whoever pushes a job keeps it alive until it
// is done (or cancelled) and deletes it afterwards.

#include <windows.h>
#include <list>
#include <memory>
#include <vector>

#include "foundation/Synchronization.h"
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

    size_t ThreadCount() const { return _threads.size(); }
    size_t PendingCount();
    size_t RunningCount();

private:
    struct ThreadRecord {
        ThreadPool* pool;
        HANDLE idle;
    };
    static unsigned __stdcall _thread_entry(void* arg);
    void _loop(HANDLE idle);
    void _shutdown();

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
