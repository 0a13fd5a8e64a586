#pragma once
// The job interface of all background work, and its standard base.
//
// Jobs never own themselves: the owner creates a job, hands it to a thread or
// a SYSTEM::ThreadPool, waits for it with Wait and then deletes it.

#include <windows.h>
#include <atomic>

#include "UniqueHandle.h"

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
    Worker_Base();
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
    bool IsCancelled() const { return WaitForSingleObject(_cancel.get(), 0) == WAIT_OBJECT_0; }
    HANDLE CancelEvent() const { return _cancel.get(); }
    HANDLE DoneEvent() const { return _done.get(); }

protected:
    // Marks the job started. Returns false when a Cancel came first: the
    // done event is already set then, and exec must return without work.
    bool _start();

private:
    enum : int { kIdle = 0, kRunning = 1, kCancelledBeforeStart = 2 };
    SYSTEM::UniqueHandle _cancel;
    SYSTEM::UniqueHandle _done;
    std::atomic<int> _state{kIdle};
};

}  // namespace WORKER
