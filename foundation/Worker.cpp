#include "Worker.h"

#include "ThreadPool.h"

namespace WORKER {

void Worker_Base::Signal::Set() {
    _raising.store(true);
    // Either this sees the event, or Event, which publishes the event
    // before it reads _raising, sees _raising and sets it. The handle is
    // valid here: nobody lets go of the object before the flag is set.
    if (HANDLE event = _made.load()) SetEvent(event);
    _set.store(true);  // the last touch: the object may be gone after it
}

void Worker_Base::Signal::Reset() {
    SlimGuard hold(_lock);
    _raising.store(false);
    _set.store(false);
    if (_event) ResetEvent(_event.get());
}

HANDLE Worker_Base::Signal::Event() const {
    SlimGuard hold(_lock);
    // Made unset and published, then set if a Set has begun: a Set that did
    // not see the event yet is caught here.
    if (!_event) {
        _event.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        _made.store(_event.get());
        if (_event && _raising.load()) SetEvent(_event.get());
    }
    return _event.get();
}

DWORD Worker_Base::Signal::Wait(DWORD milliseconds) const {
    if (_set.load()) return WAIT_OBJECT_0;
    if (milliseconds == 0) return WAIT_TIMEOUT;
    const DWORD result = WaitForSingleObject(Event(), milliseconds);
    if (result != WAIT_OBJECT_0) return result;
    // The event comes up while Set is still between it and the flag.
    while (!_set.load()) SwitchToThread();
    return result;
}

bool Worker_Base::_start() {
    int expected = kIdle;
    if (_state.compare_exchange_strong(expected, kRunning)) return true;
    // Already running (a second exec on the same object) is allowed to go on;
    // a cancel that won the race has signalled done already.
    return expected == kRunning;
}

void Worker_Base::exec() { _start(); }

void Worker_Base::Cancel() {
    _cancel.Set();
    int expected = kIdle;
    // Only a job that has not begun is finished here; a running job signals
    // done itself when its exec returns.
    if (_state.compare_exchange_strong(expected, kCancelledBeforeStart)) SetDone();
}

DWORD Worker_Base::Wait(DWORD milliseconds) {
    // A job already done answers without an event.
    return _done.Wait(milliseconds);
}

bool Worker_Base::IsDone() { return _done.IsSet(); }

void Worker_Base::SetDone() {
    if (SYSTEM::ThreadPool* pool = _pool.exchange(nullptr)) pool->_leave(this);
    _done.Set();
}

void Worker_Base::ResetCancel() {
    _cancel.Reset();
    int expected = kCancelledBeforeStart;
    _state.compare_exchange_strong(expected, kIdle);
}

}  // namespace WORKER
