#pragma once
// What other threads hand to a window's thread. The items wait in a queue;
// the first one since the window last took the queue posts one message to
// the window, and the window's thread takes everything waiting when it gets
// there, in the order it came. No thread waits for the window's thread.
//
// Closed when the window goes: what waits is dropped, and so is what comes
// later, until a window is opened on it again.

#include <windows.h>

#include <functional>
#include <utility>
#include <vector>

#include "foundation/Synchronization.h"

namespace WINDOW {

template <typename Item>
class Handover {
public:
    // The message posted to the window, with its parameters.
    explicit Handover(UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
        : _message(message), _wParam(wParam), _lParam(lParam) {}
    Handover(const Handover&) = delete;
    Handover& operator=(const Handover&) = delete;

    // The window's thread, when its window is made: the window the message
    // goes to. Items handed over before wait for it.
    void Open(HWND window) {
        SlimGuard hold(_lock);
        _window = window;
        _closed = false;
        _posted = false;
        if (!_queue.empty()) _post();
    }
    // The window's thread, when its window goes.
    void Close() {
        std::vector<Item> dropped;
        SlimGuard hold(_lock);
        _window = nullptr;
        _closed = true;
        _posted = false;
        dropped.swap(_queue);
    }
    // Any thread. Without `notify` the item waits for the window to take the
    // queue at a time of its own (a timer); the next item that notifies
    // posts the message.
    void Post(Item item, bool notify = true) {
        SlimGuard hold(_lock);
        if (_closed) return;
        _queue.push_back(std::move(item));
        if (notify && !_posted) _post();
    }
    // The window's thread: everything waiting, oldest first.
    std::vector<Item> Take() {
        std::vector<Item> items;
        SlimGuard hold(_lock);
        items.swap(_queue);
        _posted = false;
        return items;
    }
    // Drops what waits.
    void Clear() {
        std::vector<Item> dropped;
        SlimGuard hold(_lock);
        dropped.swap(_queue);
        _posted = false;
    }

private:
    // A message that cannot be posted (no window yet, a full queue) is
    // posted by the next item that notifies.
    void _post() { _posted = _window && PostMessageW(_window, _message, _wParam, _lParam) != FALSE; }

    const UINT _message;
    const WPARAM _wParam;
    const LPARAM _lParam;
    SlimLock _lock;
    HWND _window = nullptr;
    bool _closed = false;
    bool _posted = false;  // the message is on its way
    std::vector<Item> _queue;
};

// Calls to be made on the window's thread.
class CallHandover : public Handover<std::function<void()>> {
public:
    using Handover::Handover;
    // The window's thread, on the message: makes the calls that wait.
    void RunQueued() {
        for (auto& call : Take()) call();
    }
};

}  // namespace WINDOW
