#include "WindowMsgDispatcher.h"

namespace CTRL {

void WindowMsgDispatcher::AddHandler(UINT message, Handler handler) {
    CSLock lock(_lock);
    _handlers[message].push_back(std::move(handler));
}

bool WindowMsgDispatcher::HasHandler(UINT message) {
    CSLock lock(_lock);
    auto it = _handlers.find(message);
    return it != _handlers.end() && !it->second.empty();
}

LRESULT WindowMsgDispatcher::Dispatch(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    _lock.Enter();
    auto it = _handlers.find(message);
    if (it == _handlers.end() || it->second.empty()) {
        _lock.Leave();
        return 0;
    }
    // std::list iterators stay valid while other nodes are appended.
    auto& list = it->second;
    for (auto node = list.begin(); node != list.end(); ++node) {
        Handler copy = *node;
        _lock.Leave();
        result = copy(hwnd, message, wParam, lParam);
        _lock.Enter();
    }
    _lock.Leave();
    return result;
}

}  // namespace CTRL
