#pragma once
// Critical sections and the scoped guard that holds one.
//
// Lock order (whole program): a result list's row or view lock is taken before
// the database transaction lock (SYSTEM::SqliteDb); the trace lock is always
// the innermost lock. No thread sends a window message while it holds a lock.

#include <windows.h>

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
    virtual ~CSLock() { _cs->Leave(); }
    CSLock(const CSLock&) = delete;
    CSLock& operator=(const CSLock&) = delete;

private:
    CriticalSection* _cs;
};

// A lock that needs no setup and no memory of its own (many small objects
// can each have one); not recursive. Prefer it to std::mutex where threads
// meet often: with this toolchain std::mutex waits on an event, and under
// Wine every event call is a trip to the wine server, while a slim lock
// waits in the process.
class SlimLock {
public:
    SlimLock() = default;
    SlimLock(const SlimLock&) = delete;
    SlimLock& operator=(const SlimLock&) = delete;

    void Enter() { AcquireSRWLockExclusive(&_lock); }
    void Leave() { ReleaseSRWLockExclusive(&_lock); }
    // For std::lock_guard and std::unique_lock.
    void lock() { Enter(); }
    void unlock() { Leave(); }

private:
    SRWLOCK _lock = SRWLOCK_INIT;
};

class SlimLockGuard {
public:
    explicit SlimLockGuard(SlimLock& lock) : _lock(&lock) { _lock->Enter(); }
    ~SlimLockGuard() { _lock->Leave(); }
    SlimLockGuard(const SlimLockGuard&) = delete;
    SlimLockGuard& operator=(const SlimLockGuard&) = delete;

private:
    SlimLock* _lock;
};
