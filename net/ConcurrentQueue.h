#pragma once
// A small queue for one or more producers and consumers. Pop blocks (up to
// a time-out) while the queue is empty. A queue made with a limit refuses
// what would take it past that many items; one made without takes all.

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <utility>

#include "foundation/Synchronization.h"

namespace IP {

template <typename T>
class ConcurrentQueue {
public:
    ConcurrentQueue() = default;
    explicit ConcurrentQueue(size_t limit) : _limit(limit) {}
    ConcurrentQueue(const ConcurrentQueue&) = delete;
    ConcurrentQueue& operator=(const ConcurrentQueue&) = delete;

    // False when the queue is full: the value is dropped.
    bool Push(T value) {
        {
            SlimGuard hold(_lock);
            if (_items.size() >= _limit) return false;
            _items.push_back(std::move(value));
        }
        _ready.WakeOne();
        return true;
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
    size_t Size() {
        SlimGuard hold(_lock);
        return _items.size();
    }

private:
    SlimLock _lock;
    SlimCondition _ready;
    std::deque<T> _items;
    size_t _limit = SIZE_MAX;
};

}  // namespace IP
