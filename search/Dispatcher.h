#pragma once
// A list of callbacks run together (for instance everything a cancel has to
// reach). Callbacks are added and removed from any thread; each is named by
// the handle Add returned. CallAll runs them under the list's lock, so once
// Remove has returned its callback is not running and never runs again (the
// owner may then free what the callback points to). A callback therefore must
// not add or remove callbacks of the same list.

#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "foundation/CriticalSection.h"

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
        std::lock_guard<SlimLock> guard(_lock);
        if (_callbacks.size() >= _callbacks.max_size()) throw std::length_error("list too long");
        _callbacks.push_back(std::make_shared<Callback>(callback));
        return _callbacks.back().get();
    }
    // Runs every callback in the order they were added.
    void CallAll(Args... args) {
        std::lock_guard<SlimLock> guard(_lock);
        for (auto& callback : _callbacks) (*callback)(args...);
    }
    // Removes the callback of the handle (an unknown handle does nothing).
    void Remove(Handle handle) {
        std::lock_guard<SlimLock> guard(_lock);
        for (auto it = _callbacks.begin(); it != _callbacks.end(); ++it) {
            if (it->get() == handle) {
                _callbacks.erase(it);
                return;
            }
        }
    }
    void Clear() {
        std::lock_guard<SlimLock> guard(_lock);
        _callbacks.clear();
    }
    size_t Count() {
        std::lock_guard<SlimLock> guard(_lock);
        return _callbacks.size();
    }

private:
    std::list<std::shared_ptr<Callback>> _callbacks;
    SlimLock _lock;
};
