#pragma once
// The program's locks, conditions, flags and thread start, on one page.
//
// Lock order (whole program): a result list's row or view lock is taken before
// the database transaction lock (SYSTEM::SqliteDb); the trace lock is always
// the innermost lock. No thread sends a window message while it holds a lock.
//
// Which to take (README, "Performance notes", says why):
// - CriticalSection with CSLock: recursive; the default for a lock held
//   across calls into other parts.
// - SlimLock: no setup and no memory of its own, not recursive; for locks
//   that threads meet often or that many small objects each have. Held only
//   through the standard guards (std::lock_guard, std::unique_lock,
//   std::shared_lock).
// - SlimCondition: the wait of a SlimLock's holder for a change.
// - SYSTEM::WaitFlag: one waiter, one setter, a wait on the flag's own
//   address.
// - SYSTEM::StartThread: a thread on a plain entry function.
// - SYSTEM::WaitServingSentMessages: a wait of a thread with windows for a
//   thread that may be sending to them.

#include <windows.h>

#include <process.h>
#include <synchapi.h>

#include <mutex>
#include <shared_mutex>

#include "foundation/UniqueHandle.h"

class CriticalSection {
public:
    CriticalSection() { InitializeCriticalSection(&_cs); }
    virtual ~CriticalSection() { DeleteCriticalSection(&_cs); }
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void Enter() { EnterCriticalSection(&_cs); }
    void Leave() { LeaveCriticalSection(&_cs); }
    bool TryEnter() { return TryEnterCriticalSection(&_cs) != FALSE; }
    CRITICAL_SECTION* Native() { return &_cs; }

private:
    CRITICAL_SECTION _cs;
};

class CSLock {
public:
    explicit CSLock(CriticalSection& cs) : _cs(&cs) { _cs->Enter(); }
    explicit CSLock(CriticalSection* cs) : _cs(cs) { _cs->Enter(); }
    virtual ~CSLock() {
        if (_cs) _cs->Leave();
    }
    CSLock(CSLock&& other) noexcept : _cs(other._cs) { other._cs = nullptr; }
    CSLock(const CSLock&) = delete;
    CSLock& operator=(const CSLock&) = delete;
    CSLock& operator=(CSLock&&) = delete;

private:
    CriticalSection* _cs;
};

// A slim reader/writer lock, exclusive unless taken with std::shared_lock.
class SlimLock {
public:
    SlimLock() = default;
    SlimLock(const SlimLock&) = delete;
    SlimLock& operator=(const SlimLock&) = delete;

    // Lockable and SharedLockable, for the standard guards.
    void lock() { AcquireSRWLockExclusive(&_lock); }
    void unlock() { ReleaseSRWLockExclusive(&_lock); }
    bool try_lock() { return TryAcquireSRWLockExclusive(&_lock) != FALSE; }
    void lock_shared() { AcquireSRWLockShared(&_lock); }
    void unlock_shared() { ReleaseSRWLockShared(&_lock); }
    bool try_lock_shared() { return TryAcquireSRWLockShared(&_lock) != FALSE; }

private:
    friend class SlimCondition;
    SRWLOCK _lock = SRWLOCK_INIT;
};

using SlimGuard = std::lock_guard<SlimLock>;
using SlimHold = std::unique_lock<SlimLock>;

// A condition variable waited on while an exclusive SlimLock is held.
class SlimCondition {
public:
    SlimCondition() = default;
    SlimCondition(const SlimCondition&) = delete;
    SlimCondition& operator=(const SlimCondition&) = delete;

    // Lets go of the held lock, waits for a wake or the time-out (ms, or
    // INFINITE) and takes the lock again; false on the time-out. A wake may
    // come for nothing: wait in a loop on the state.
    bool Wait(SlimHold& held, DWORD timeoutMs = INFINITE) {
        return SleepConditionVariableSRW(&_cv, &held.mutex()->_lock, timeoutMs, 0) != FALSE;
    }
    template <typename Predicate>
    void WaitUntil(SlimHold& held, Predicate done) {
        while (!done()) Wait(held);
    }
    void WakeOne() { WakeConditionVariable(&_cv); }
    void WakeAll() { WakeAllConditionVariable(&_cv); }

private:
    CONDITION_VARIABLE _cv = CONDITION_VARIABLE_INIT;
};

namespace SYSTEM {

// A flag that one thread waits on and another sets, the wait being on the
// flag's own address (README, "Performance notes": why not a condition).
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

// Starts a thread at `entry(argument)` with the C runtime set up for it;
// `stackReservation` 0 takes the program's default. An empty handle when
// the thread could not be started.
using ThreadEntry = unsigned(__stdcall*)(void*);
inline UniqueHandle StartThread(ThreadEntry entry, void* argument, unsigned stackReservation = 0) {
    return UniqueHandle(reinterpret_cast<HANDLE>(_beginthreadex(
        nullptr, stackReservation, entry, argument, stackReservation ? STACK_SIZE_PARAM_IS_A_RESERVATION : 0, nullptr)));
}

// Waits for the handle while handling the messages that other threads send
// to this one, so that their SendMessage calls return meanwhile (the thread
// waited for may be sending to a window of this one). Gives up after
// `timeoutMs` in which neither comes. WAIT_OBJECT_0 when the handle is
// signalled, else what MsgWaitForMultipleObjects gave (WAIT_TIMEOUT,
// WAIT_FAILED).
inline DWORD WaitServingSentMessages(HANDLE handle, DWORD timeoutMs = INFINITE) {
    for (;;) {
        const DWORD woken = MsgWaitForMultipleObjects(1, &handle, FALSE, timeoutMs, QS_SENDMESSAGE);
        if (woken != WAIT_OBJECT_0 + 1) return woken;
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

}  // namespace SYSTEM
