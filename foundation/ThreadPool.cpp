#include "ThreadPool.h"

#include <system_error>

namespace SYSTEM {

ThreadPool::ThreadPool(unsigned threads)
    : _slot_count(threads),
      _slots(std::make_unique<PoolSlot[]>(threads)), _semaphore(CreateSemaphoreW(nullptr, 0, 0x7FFFFFFF, nullptr)) {
    if (!_semaphore) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    CSLock lock(_pool_lock);
    for (unsigned i = 0; i < threads; ++i) {
        // The slot is the pool's: a thread that cannot start leaves nothing
        // of its own behind.
        _slots[i].pool = this;
        if (const auto setup = ThreadSetupSlot::Current(); setup && !setup(i)) _fail();
        UniqueHandle thread = StartThread(&ThreadPool::_thread_entry, &_slots[i], kStackReservation);
        if (!thread) _fail();
        _threads.push_back(std::move(thread));
    }
}

void ThreadPool::_fail() {
    // Stops the threads already started before reporting the failure.
    _shutdown();
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
}

ThreadPool::~ThreadPool() {
    CSLock lock(_pool_lock);
    _shutdown();
}

void ThreadPool::_shutdown() {
    _stop = true;
    if (!_threads.empty()) ReleaseSemaphore(_semaphore.get(), static_cast<LONG>(_threads.size()), nullptr);
    CancelAll();
    for (auto& t : _threads) WaitForSingleObject(t.get(), INFINITE);
    _threads.clear();
}

unsigned __stdcall ThreadPool::_thread_entry(void* arg) {
    auto* slot = static_cast<PoolSlot*>(arg);
    slot->pool->_loop(*slot);
    return 0;
}

void ThreadPool::_loop(PoolSlot& slot) {
    for (;;) {
        WaitForSingleObject(_semaphore.get(), INFINITE);
        if (_stop) return;
        Worker* job = nullptr;
        WORKER::Worker_Base* base = nullptr;
        {
            // The job moves from the queue to this thread's slot under the
            // jobs lock, so a CancelAll finds it in one or the other. It is
            // marked started first: a cancel that finds it running leaves
            // its done signal to its exec, which still runs.
            CSLock lock(_jobs_lock);
            if (_pending.empty()) continue;  // a wake-up left over after a cancel
            job = _pending.front();
            _pending.pop_front();
            base = dynamic_cast<WORKER::Worker_Base*>(job);
            // Cancelled by its owner after the push: it is done already (its
            // done signal waits for this lock to take it out of the queue)
            // and does not run.
            if (base && !base->_start()) {
                base->_pool_slot = nullptr;
                continue;
            }
            if (base) base->_pool_slot = &slot;
            slot.job = job;
        }
        job->exec();
        CSLock lock(_jobs_lock);
        // Still in the slot: the job has not signalled done (it left before
        // it did otherwise), so it is alive; it forgets the pool, a later
        // done signal has nothing to leave.
        if (slot.job && base) {
            base->_pool.store(nullptr);
            base->_pool_slot = nullptr;
        }
        slot.job = nullptr;
    }
}

void ThreadPool::_leave(WORKER::Worker_Base* job) {
    CSLock lock(_jobs_lock);
    if (PoolSlot* slot = job->_pool_slot) {
        if (slot->job == job) slot->job = nullptr;
        job->_pool_slot = nullptr;
        return;
    }
    _pending.remove(job);
}

void ThreadPool::Push(Worker* job) {
    {
        CSLock lock(_jobs_lock);
        if (auto* base = dynamic_cast<WORKER::Worker_Base*>(job)) {
            base->_pool.store(this);
            base->_pool_slot = nullptr;
        }
        _pending.push_back(job);
    }
    ReleaseSemaphore(_semaphore.get(), 1, nullptr);
}

void ThreadPool::CancelAll() {
    CSLock lock(_jobs_lock);
    // Queued jobs leave the pool before they are cancelled: their done
    // signal, which comes with the cancel, then has nothing to take out, and
    // once it has come the job is not touched again.
    std::list<Worker*> pending;
    pending.swap(_pending);
    for (Worker* job : pending) {
        if (auto* base = dynamic_cast<WORKER::Worker_Base*>(job)) base->_pool.store(nullptr);
        job->Cancel();
    }
    // A running job signals done only after it has left its slot, which
    // waits for this lock.
    for (unsigned i = 0; i < _slot_count; ++i) {
        if (Worker* job = _slots[i].job) job->Cancel();
    }
}

size_t ThreadPool::PendingCount() {
    CSLock lock(_jobs_lock);
    return _pending.size();
}

size_t ThreadPool::RunningCount() {
    CSLock lock(_jobs_lock);
    size_t running = 0;
    for (unsigned i = 0; i < _slot_count; ++i) running += _slots[i].job != nullptr;
    return running;
}

}  // namespace SYSTEM
