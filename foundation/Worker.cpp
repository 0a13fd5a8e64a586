#include "Worker.h"

namespace WORKER {

void Worker_Base::Signal::Set() {
    _set.store(true);
    // Either this sees the event, or Event, which publishes the event
    // before it reads the flag, sees the flag and sets it.
    if (!_made.load()) return;
    SlimGuard hold(_lock);
    if (_set.load()) SetEvent(_event.get());
}

void Worker_Base::Signal::Reset() {
    SlimGuard hold(_lock);
    _set.store(false);
    if (_event) ResetEvent(_event.get());
}

HANDLE Worker_Base::Signal::Event() const {
    SlimGuard hold(_lock);
    // Made unset and published, then set if the flag is: a Set that did not
    // see the event yet is caught here. Set and Reset keep the two together
    // from then on.
    if (!_event) {
        _event.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        _made.store(_event.get());
        if (_event && _set.load()) SetEvent(_event.get());
    }
    return _event.get();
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
    if (_done.IsSet()) return WAIT_OBJECT_0;
    if (milliseconds == 0) return WAIT_TIMEOUT;
    return WaitForSingleObject(_done.Event(), milliseconds);
}

bool Worker_Base::IsDone() { return _done.IsSet(); }

void Worker_Base::SetDone() { _done.Set(); }

void Worker_Base::ResetCancel() {
    _cancel.Reset();
    int expected = kCancelledBeforeStart;
    _state.compare_exchange_strong(expected, kIdle);
}

}  // namespace WORKER
