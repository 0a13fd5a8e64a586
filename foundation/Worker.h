#pragma once
// The job interface of all background work, and its standard base.
//
// Jobs never own themselves: the owner creates a job, hands it to a thread or
// a SYSTEM::ThreadPool, waits for it with Wait and then deletes it.

#include <windows.h>
#include <atomic>

#include "UniqueHandle.h"
#include "foundation/Synchronization.h"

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
    // with `if (!_start()) return;` and ends with SetDone().
    void exec() override;
    // Sets the cancel event. A job that has not started yet is done at once,
    // so waiters on a job that will never run return immediately.
    void Cancel() override;
    DWORD Wait(DWORD milliseconds) override;
    bool IsDone() override;
    virtual void SetDone();
    // Clears the cancel event (and a cancel-before-start) so the job can run
    // again; the done event keeps its state.
    virtual void ResetCancel();

    bool IsStarted() const { return _state.load() == kRunning; }
    bool IsCancelled() const { return _cancel.IsSet(); }
    // The events, for waits on several objects; made when first asked for.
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
    // A manual-reset signal read through a flag; its event is made only
    // when someone needs a handle to wait on. Set takes no lock while no
    // event exists (README, "Performance notes").
    class Signal {
    public:
        bool IsSet() const { return _set.load(); }
        void Set();
        void Reset();
        HANDLE Event() const;

    private:
        std::atomic<bool> _set{false};
        mutable SlimLock _lock;  // guards _event
        mutable SYSTEM::UniqueHandle _event;
        // _event once made, for Set to see without the lock.
        mutable std::atomic<HANDLE> _made{nullptr};
    };

    enum : int { kIdle = 0, kRunning = 1, kCancelledBeforeStart = 2 };
    Signal _cancel;
    Signal _done;
    std::atomic<int> _state{kIdle};
};

}  // namespace WORKER
