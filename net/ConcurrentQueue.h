#pragma once
// A small unbounded queue for one or more producers and consumers. Pop
// blocks (up to a time-out) while the queue is empty.

#include <windows.h>

#include <deque>
#include <utility>

namespace IP {

template <typename T>
class ConcurrentQueue {
public:
    ConcurrentQueue() {
        InitializeSRWLock(&_lock);
        InitializeConditionVariable(&_ready);
    }
    ConcurrentQueue(const ConcurrentQueue&) = delete;
    ConcurrentQueue& operator=(const ConcurrentQueue&) = delete;

    void Push(T value) {
        AcquireSRWLockExclusive(&_lock);
        _items.push_back(std::move(value));
        ReleaseSRWLockExclusive(&_lock);
        WakeConditionVariable(&_ready);
    }
    // False when nothing came within the time-out.
    bool Pop(T& out, DWORD timeoutMs = INFINITE) {
        AcquireSRWLockExclusive(&_lock);
        while (_items.empty()) {
            if (!SleepConditionVariableSRW(&_ready, &_lock, timeoutMs, 0)) {
                if (_items.empty()) {
                    ReleaseSRWLockExclusive(&_lock);
                    return false;
                }
            }
        }
        out = std::move(_items.front());
        _items.pop_front();
        ReleaseSRWLockExclusive(&_lock);
        return true;
    }
    bool TryPop(T& out) { return Pop(out, 0); }

private:
    SRWLOCK _lock;
    CONDITION_VARIABLE _ready;
    std::deque<T> _items;
};

}  // namespace IP
