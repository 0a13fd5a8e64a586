#pragma once
// A list of callbacks run together (for instance everything a cancel has to
// reach). Callbacks are added and removed from any thread; each is named by
// the handle Add returned. CallAll runs them under the list's lock, so once
// Remove has returned its callback is not running and never runs again (the
// owner may then free what the callback points to). A callback therefore must
// not add or remove callbacks of the same list.

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "foundation/Synchronization.h"

template <class Signature>
class Dispatcher;

template <class... Args>
class Dispatcher<void(Args...)> {
public:
    using Callback = std::function<void(Args...)>;
    using Handle = const Callback*;

    Dispatcher() = default;
    Dispatcher(const Dispatcher&) = delete;
    Dispatcher& operator=(const Dispatcher&) = delete;

    // Appends a copy of the callback; the handle names it for Remove.
    Handle Add(const Callback& callback) {
        // The copy is made before the lock is taken, and a removed callback
        // goes after it is let go: hundreds of sweep threads add and remove
        // their cancel callbacks on one list, and an allocation under the
        // lock would keep the others waiting.
        auto entry = std::make_unique<Callback>(callback);
        const Callback* handle = entry.get();
        std::lock_guard<SlimLock> guard(_lock);
        if (_callbacks.size() >= _callbacks.max_size()) throw std::length_error("list too long");
        _callbacks.push_back(std::move(entry));
        return handle;
    }
    // Runs every callback in the order they were added.
    void CallAll(Args... args) {
        std::lock_guard<SlimLock> guard(_lock);
        for (auto& callback : _callbacks) (*callback)(args...);
    }
    // Removes the callback of the handle (an unknown handle does nothing).
    void Remove(Handle handle) {
        std::unique_ptr<Callback> removed;  // destroyed after the guard
        std::lock_guard<SlimLock> guard(_lock);
        // From the end: the callback added last is the one most often
        // removed first.
        for (auto it = _callbacks.rbegin(); it != _callbacks.rend(); ++it) {
            if (it->get() == handle) {
                removed = std::move(*it);
                _callbacks.erase(std::next(it).base());
                return;
            }
        }
    }
    void Clear() {
        std::vector<std::unique_ptr<Callback>> removed;  // destroyed after the guard
        std::lock_guard<SlimLock> guard(_lock);
        removed.swap(_callbacks);
    }
    size_t Count() {
        std::lock_guard<SlimLock> guard(_lock);
        return _callbacks.size();
    }

private:
    std::vector<std::unique_ptr<Callback>> _callbacks;
    SlimLock _lock;
};
