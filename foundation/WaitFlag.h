#pragma once
// A flag that one thread waits on and another sets, the wait being on the
// flag's own address.
//
// Under Wine, the waits of condition variables and slim locks are kept in
// lists chosen by the waited address, and every wake searches its list under
// a spin lock. A few hundred threads waiting on one condition variable (or
// on objects at the same spot of their stacks, which map to the same list)
// then spend their time spinning. A flag made on the heap is waited on in a
// list of its own, and its setter wakes exactly its one waiter.

#include <windows.h>

#include <synchapi.h>

namespace SYSTEM {

class WaitFlag {
public:
    WaitFlag() = default;
    WaitFlag(const WaitFlag&) = delete;
    WaitFlag& operator=(const WaitFlag&) = delete;

    // Waits until the flag is set or the time-out (ms, or INFINITE) has
    // passed; the value then (0: not set).
    LONG Wait(DWORD timeoutMs) {
        const ULONGLONG start = GetTickCount64();
        LONG unset = 0;
        for (LONG value = Value(); ; value = Value()) {
            if (value != 0) return value;
            DWORD left = INFINITE;
            if (timeoutMs != INFINITE) {
                const ULONGLONG gone = GetTickCount64() - start;
                if (gone >= timeoutMs) return 0;
                left = static_cast<DWORD>(timeoutMs - gone);
            }
            WaitOnAddress(&_value, &unset, sizeof(_value), left);
        }
    }
    // Sets the flag (to a value other than 0) and wakes its waiter. What the
    // setter wrote before is seen by the waiter that sees the flag.
    void Set(LONG value = 1) {
        InterlockedExchange(&_value, value);
        WakeByAddressSingle(const_cast<LONG*>(&_value));
    }
    LONG Value() const { return InterlockedCompareExchange(const_cast<volatile LONG*>(&_value), 0, 0); }

    // Set in two steps, so that the wake (a system call) can happen after
    // the setter has let go of a lock: SetQuietly sets the flag and returns
    // what WakeWaiter wakes its waiter by. The wake only uses the address as
    // a key, so it may come after the waiter has seen the flag and the flag
    // has gone; a thread waiting at that address by then wakes once for
    // nothing and waits on.
    using WakeKey = void*;
    WakeKey SetQuietly(LONG value = 1) {
        InterlockedExchange(&_value, value);
        return const_cast<LONG*>(&_value);
    }
    static void WakeWaiter(WakeKey key) { WakeByAddressSingle(key); }

private:
    volatile LONG _value = 0;
};

}  // namespace SYSTEM
