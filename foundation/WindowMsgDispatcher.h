#pragma once
// Several handlers per window message, called in the order they were added.

#include <windows.h>
#include <functional>
#include <list>
#include <map>

#include "foundation/Synchronization.h"

namespace CTRL {

class WindowMsgDispatcher {
public:
    using Handler = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

    WindowMsgDispatcher() = default;
    virtual ~WindowMsgDispatcher() = default;
    WindowMsgDispatcher(const WindowMsgDispatcher&) = delete;
    WindowMsgDispatcher& operator=(const WindowMsgDispatcher&) = delete;

    void AddHandler(UINT message, Handler handler);
    // Runs every handler of the message (none: returns 0) and returns the
    // result of the last one. Handlers run without the lock held, so a handler
    // may add handlers; one added to the same list during the walk is called
    // in the same dispatch.
    LRESULT Dispatch(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    bool HasHandler(UINT message);

private:
    std::map<UINT, std::list<Handler>> _handlers;
    CriticalSection _lock;
};

}  // namespace CTRL
