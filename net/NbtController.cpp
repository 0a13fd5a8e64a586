#include "NbtController.h"

#include <string>

#include "foundation/Trace.h"

namespace IP {

NbtController::NbtController() : _event(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

NbtController& NbtController::GetInstance() {
    static NbtController instance;
    return instance;
}

void NbtController::AddRef() {
    for (;;) {
        _lock.Enter();
        if (_limit != 0 && _count >= static_cast<LONG>(_limit)) {
            // Reset before leaving so that only a Release after this point
            // wakes this waiter; a short timed wait guards against a lost pulse.
            ResetEvent(_event.get());
            _lock.Leave();
            WaitForSingleObject(_event.get(), 50);
            continue;
        }
        LONG count = InterlockedIncrement(&_count);
        CV_TRACE(L"IP::NbtController::AddRef", L"Add NbtCount " + std::to_wstring(count));
        SetEvent(_event.get());
        ResetEvent(_event.get());
        _lock.Leave();
        return;
    }
}

void NbtController::Release() {
    CSLock lock(_lock);
    LONG count = InterlockedDecrement(&_count);
    CV_TRACE(L"IP::NbtController::Release", L"Dec NbtCount " + std::to_wstring(count));
    SetEvent(_event.get());
}

void NbtController::SetLimit(unsigned limit) {
    CSLock lock(_lock);
    _limit = limit;
    SetEvent(_event.get());  // a raised limit lets waiters re-check
}

unsigned NbtController::GetLimit() {
    CSLock lock(_lock);
    return _limit;
}

long NbtController::GetCount() {
    CSLock lock(_lock);
    return _count;
}

}  // namespace IP
