#include "Worker.h"

namespace WORKER {

Worker_Base::Worker_Base()
    : _cancel(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      _done(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

bool Worker_Base::_start() {
    int expected = kIdle;
    if (_state.compare_exchange_strong(expected, kRunning)) return true;
    // Already running (a second exec on the same object) is allowed to go on;
    // a cancel that won the race has signalled done already.
    return expected == kRunning;
}

void Worker_Base::exec() { _start(); }

void Worker_Base::Cancel() {
    SetEvent(_cancel.get());
    int expected = kIdle;
    // Only a job that has not begun is finished here; a running job signals
    // done itself when its exec returns.
    if (_state.compare_exchange_strong(expected, kCancelledBeforeStart)) SetDone();
}

DWORD Worker_Base::Wait(DWORD milliseconds) { return WaitForSingleObject(_done.get(), milliseconds); }

bool Worker_Base::IsDone() { return WaitForSingleObject(_done.get(), 0) == WAIT_OBJECT_0; }

void Worker_Base::SetDone() { SetEvent(_done.get()); }

void Worker_Base::ResetCancel() {
    ResetEvent(_cancel.get());
    int expected = kCancelledBeforeStart;
    _state.compare_exchange_strong(expected, kIdle);
}

}  // namespace WORKER
