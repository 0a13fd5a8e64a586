#pragma once
// The job interface of all background work, and its standard base.
//
// Jobs never own themselves: the owner creates a job, hands it to a thread or
// a SYSTEM::ThreadPool, waits for it with Wait and then deletes it.

#include <windows.h>
#include <atomic>

#include "UniqueHandle.h"
#include "foundation/Synchronization.h"

namespace SYSTEM {
class ThreadPool;
struct PoolSlot;
}  // namespace SYSTEM

class Worker {
public:
    virtual ~Worker() = default;
    virtual void exec() = 0;
    virtual void Cancel() = 0;
    virtual DWORD Wait(DWORD milliseconds) = 0;
    virtual bool IsDone() = 0;
};

namespace WORKER {

class Worker_Base : public Worker {
public:
    Worker_Base() = default;
    ~Worker_Base() override = default;
    Worker_Base(const Worker_Base&) = delete;
    Worker_Base& operator=(const Worker_Base&) = delete;

    // The base body only marks the job as started. A derived job begins
    // with `if (!_start()) return;` and ends with SetDone(), after which it
    // touches nothing of itself: its owner may delete it from then on.
    void exec() override;
    // Sets the cancel event. A job that has not started yet is done at once,
    // so waiters on a job that will never run return immediately.
    void Cancel() override;
    DWORD Wait(DWORD milliseconds) override;
    bool IsDone() override;
    // Signals done. A job pushed to a SYSTEM::ThreadPool leaves the pool
    // first, so that no call of the pool reaches it once its owner may
    // delete it; a job must therefore not hold a lock that its Cancel takes
    // while it signals done. Overrides end by calling this one.
    virtual void SetDone();
    // Clears the cancel event (and a cancel-before-start) so the job can run
    // again; the done event keeps its state.
    virtual void ResetCancel();

    bool IsStarted() const { return _state.load() == kRunning; }
    // From the moment the cancel begins: a job woken by the cancel event
    // sees it.
    bool IsCancelled() const { return _cancel.IsRaised(); }
    // The events, for waits on several objects; made when first asked for.
    // The done event can come up a moment before the job is finished with
    // itself: Wait or IsDone, not the event alone, says when the job may be
    // deleted.
    HANDLE CancelEvent() const { return _cancel.Event(); }
    HANDLE DoneEvent() const { return _done.Event(); }

protected:
    // Marks the job started. Returns false when a Cancel came first: the
    // done event is already set then, and exec must return without work.
    bool _start();
    // Sets the cancel event only: a job that has not started yet still runs
    // (and then sees the cancel at once).
    void _raise_cancel() { _cancel.Set(); }

private:
    friend class SYSTEM::ThreadPool;

    // A manual-reset signal read through a flag; its event is made only
    // when someone needs a handle to wait on. Set takes no lock while no
    // event exists (README, "Performance notes").
    //
    // Whoever sees the flag set may delete the object at once, so Set sets
    // the flag last and touches nothing after it; a waiter woken by the
    // event waits for the flag before it returns.
    class Signal {
    public:
        bool IsSet() const { return _set.load(); }
        // Set has begun (the event may be up already).
        bool IsRaised() const { return _raising.load(); }
        void Set();
        void Reset();
        HANDLE Event() const;
        // Waits for the signal; WAIT_OBJECT_0 once the flag is set.
        DWORD Wait(DWORD milliseconds) const;

    private:
        std::atomic<bool> _raising{false};  // Set has begun
        std::atomic<bool> _set{false};      // Set has ended
        mutable SlimLock _lock;             // guards _event
        mutable SYSTEM::UniqueHandle _event;
        // _event once made, for Set to see without the lock.
        mutable std::atomic<HANDLE> _made{nullptr};
    };

    enum : int { kIdle = 0, kRunning = 1, kCancelledBeforeStart = 2 };
    Signal _cancel;
    Signal _done;
    std::atomic<int> _state{kIdle};
    // The pool the job was pushed to, until it leaves it, and the pool
    // thread's slot while one runs it (the pool's lock guards the slot).
    std::atomic<SYSTEM::ThreadPool*> _pool{nullptr};
    SYSTEM::PoolSlot* _pool_slot = nullptr;
};

}  // namespace WORKER
