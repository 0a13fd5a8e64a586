#pragma once
// The process-wide limit on NetBIOS name queries running at once.

#include <windows.h>

#include "foundation/Synchronization.h"
#include "foundation/UniqueHandle.h"

namespace IP {

class NbtController {
public:
    static NbtController& GetInstance();

    // Takes a slot, waiting as long as needed while the limit is reached.
    void AddRef();
    // Gives a slot back and wakes the waiters.
    void Release();

    // 0 means no limit.
    void SetLimit(unsigned limit);
    unsigned GetLimit();
    long GetCount();

    NbtController(const NbtController&) = delete;
    NbtController& operator=(const NbtController&) = delete;

private:
    NbtController();
    volatile LONG _count = 0;
    unsigned _limit = 0;
    SYSTEM::UniqueHandle _event;  // manual reset: pulsed and set to wake waiters
    CriticalSection _lock;
};

}  // namespace IP
