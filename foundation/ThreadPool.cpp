#include "ThreadPool.h"

#include <process.h>
#include <system_error>

namespace SYSTEM {

ThreadPool::ThreadPool(unsigned threads)
    : _semaphore(CreateSemaphoreW(nullptr, 0, 0x7FFFFFFF, nullptr)) {
    if (!_semaphore) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    CSLock lock(_pool_lock);
    for (unsigned i = 0; i < threads; ++i) {
        auto idle = std::make_unique<UniqueHandle>(CreateEventW(nullptr, TRUE, TRUE, nullptr));
        auto record = std::make_unique<ThreadRecord>(ThreadRecord{this, idle->get()});
        UniqueHandle thread = StartThread(&ThreadPool::_thread_entry, record.get(), kStackReservation);
        if (!*idle || !thread) {
            // Stop the threads already started before reporting the failure.
            _shutdown();
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        }
        record.release();  // the thread frees its record
        _idle.push_back(std::move(idle));
        _threads.push_back(std::move(thread));
    }
}

ThreadPool::~ThreadPool() {
    CSLock lock(_pool_lock);
    _shutdown();
}

void ThreadPool::_shutdown() {
    InterlockedExchange(&_stop, 1);
    if (!_threads.empty()) ReleaseSemaphore(_semaphore.get(), static_cast<LONG>(_threads.size()), nullptr);
    CancelAll();
    for (auto& t : _threads) WaitForSingleObject(t.get(), INFINITE);
    _threads.clear();
    _idle.clear();
}

unsigned __stdcall ThreadPool::_thread_entry(void* arg) {
    std::unique_ptr<ThreadRecord> record(static_cast<ThreadRecord*>(arg));
    record->pool->_loop(record->idle);
    return 0;
}

void ThreadPool::_loop(HANDLE idle) {
    for (;;) {
        WaitForSingleObject(_semaphore.get(), INFINITE);
        if (InterlockedCompareExchange(&_stop, 0, 0) != 0) return;
        Worker* job = nullptr;
        {
            // The job moves to the running list under both locks, so a
            // CancelAll finds it in one list or the other.
            CSLock lock(_pending_lock);
            if (_pending.empty()) continue;  // a wake-up left over after CancelAll
            job = _pending.front();
            _pending.pop_front();
            ResetEvent(idle);
            CSLock running(_running_lock);
            _running.push_back(job);
        }
        job->exec();
        {
            CSLock lock(_running_lock);
            _running.remove(job);
        }
        SetEvent(idle);
    }
}

void ThreadPool::Push(Worker* job) {
    {
        CSLock lock(_pending_lock);
        _pending.push_back(job);
    }
    ReleaseSemaphore(_semaphore.get(), 1, nullptr);
}

void ThreadPool::CancelAll() {
    {
        CSLock lock(_pending_lock);
        for (Worker* job : _pending) job->Cancel();
        _pending.clear();
    }
    CSLock lock(_running_lock);
    for (Worker* job : _running) job->Cancel();
}

size_t ThreadPool::PendingCount() {
    CSLock lock(_pending_lock);
    return _pending.size();
}

size_t ThreadPool::RunningCount() {
    CSLock lock(_running_lock);
    return _running.size();
}

}  // namespace SYSTEM
