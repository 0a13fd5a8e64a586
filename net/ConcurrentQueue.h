#pragma once
// A small unbounded queue for one or more producers and consumers. Pop
// blocks (up to a time-out) while the queue is empty.

#include <windows.h>

#include <deque>
#include <utility>

#include "foundation/Synchronization.h"

namespace IP {

template <typename T>
class ConcurrentQueue {
public:
    ConcurrentQueue() = default;
    ConcurrentQueue(const ConcurrentQueue&) = delete;
    ConcurrentQueue& operator=(const ConcurrentQueue&) = delete;

    void Push(T value) {
        {
            SlimGuard hold(_lock);
            _items.push_back(std::move(value));
        }
        _ready.WakeOne();
    }
    // False when nothing came within the time-out.
    bool Pop(T& out, DWORD timeoutMs = INFINITE) {
        SlimHold hold(_lock);
        while (_items.empty()) {
            if (!_ready.Wait(hold, timeoutMs) && _items.empty()) return false;
        }
        out = std::move(_items.front());
        _items.pop_front();
        return true;
    }
    bool TryPop(T& out) { return Pop(out, 0); }

private:
    SlimLock _lock;
    SlimCondition _ready;
    std::deque<T> _items;
};

}  // namespace IP
