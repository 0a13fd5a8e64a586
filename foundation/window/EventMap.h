#pragma once
// Message routing of the window toolkit.
//
// Every toolkit window gets its messages through a few static procedures.
// A procedure first offers the message to the maps of its broadcast set (used
// to attach a window being created to its object), then looks the handle up
// in its registry and hands the message to that window's EventMap.
//
// EventMap<int> serves dialogs, EventMap<long> windows. The handlers return
// the pointer-sized result types of the two procedure kinds (INT_PTR and
// LRESULT), so a 64-bit build passes handles and pointers through intact.

#include <windows.h>

#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "foundation/Synchronization.h"
#include "foundation/window/MessageGuard.h"

template <class T>
struct EventResult;
template <>
struct EventResult<int> {
    using type = INT_PTR;
};
template <>
struct EventResult<long> {
    using type = LRESULT;
};

// A window's table from message id to handler.
template <class T>
class EventMap {
public:
    using Result = typename EventResult<T>::type;
    using Handler = std::function<Result(HWND, UINT, WPARAM, LPARAM)>;

    EventMap() : _default([](HWND, UINT, WPARAM, LPARAM) -> Result { return 0; }) {}
    virtual ~EventMap() = default;
    EventMap(const EventMap&) = delete;
    EventMap& operator=(const EventMap&) = delete;

    // Adds the handler of a message id. An id keeps its first handler: a
    // later one for the same id is dropped. Returns whether it was added.
    bool SetHandler(UINT message, Handler handler) {
        if (!handler) return false;
        CSLock lock(_lock);
        return _handlers.emplace(message, std::move(handler)).second;
    }
    template <class Class>
    bool SetHandler(UINT message, Result (Class::*method)(HWND, UINT, WPARAM, LPARAM), Class* object) {
        using namespace std::placeholders;
        return SetHandler(message, Handler(std::bind(method, object, _1, _2, _3, _4)));
    }
    // A handler given as any callable (a lambda).
    template <class Fn>
    bool Set(UINT message, Fn&& fn) {
        return SetHandler(message, Handler(std::forward<Fn>(fn)));
    }
    // Replaces the handler of a message id (for the few windows that switch
    // a handler at run time).
    void ReplaceHandler(UINT message, Handler handler) {
        if (!handler) return;
        CSLock lock(_lock);
        _handlers[message] = std::move(handler);
    }
    void SetDefaultHandler(Handler handler) {
        if (!handler) return;
        CSLock lock(_lock);
        _default = std::move(handler);
    }
    bool HasHandler(UINT message) {
        CSLock lock(_lock);
        return _handlers.count(message) != 0;
    }

    // Copies the handler of the message (or the default one) under the lock
    // and calls the copy outside it: a handler may change this map or create
    // and destroy windows.
    Result Invoke(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        Handler copy;
        {
            CSLock lock(_lock);
            auto it = _handlers.find(message);
            copy = it != _handlers.end() ? it->second : _default;
        }
        return copy(hwnd, message, wParam, lParam);
    }

    CriticalSection& Lock() { return _lock; }

private:
    std::map<UINT, Handler> _handlers;
    Handler _default;
    CriticalSection _lock;
};

namespace WINDOW {

// The broadcast set: maps that see every message passing a procedure, in
// ascending address order. It does not own the maps.
template <class T>
class BroadcastSet {
public:
    virtual ~BroadcastSet() = default;

    void Insert(EventMap<T>* map) {
        CSLock lock(_lock);
        _maps.insert(map);
    }
    void Erase(EventMap<T>* map) {
        CSLock lock(_lock);
        _maps.erase(map);
    }
    bool Contains(EventMap<T>* map) {
        CSLock lock(_lock);
        return _maps.count(map) != 0;
    }
    size_t Size() {
        CSLock lock(_lock);
        return _maps.size();
    }
    // Offers the message to a copy of the set, so that a map may remove
    // itself while it is called. The results are dropped.
    LRESULT Broadcast(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        std::set<EventMap<T>*> copy;
        {
            CSLock lock(_lock);
            if (_maps.empty()) return 0;
            copy = _maps;
        }
        for (EventMap<T>* map : copy) map->Invoke(hwnd, message, wParam, lParam);
        return 0;
    }
    CriticalSection& Lock() { return _lock; }

private:
    std::set<EventMap<T>*> _maps;
    CriticalSection _lock;
};

}  // namespace WINDOW

// The registry from window handle to the EventMap of its object, with the
// default map for handles that have none, and the broadcast set of the same
// procedure.
template <class T>
class EventProcedure {
public:
    using Result = typename EventResult<T>::type;

    EventProcedure() = default;
    virtual ~EventProcedure() = default;
    EventProcedure(const EventProcedure&) = delete;
    EventProcedure& operator=(const EventProcedure&) = delete;

    // Adds the handle's map; an existing entry of the handle stays.
    bool Add(HWND hwnd, EventMap<T>* map) {
        CSLock lock(_lock);
        return _registry.emplace(hwnd, map).second;
    }
    // Removes the handle's entry when it still points to the given map (or
    // whatever it points to when map is null).
    void Remove(HWND hwnd, EventMap<T>* map = nullptr) {
        CSLock lock(_lock);
        auto it = _registry.find(hwnd);
        if (it != _registry.end() && (map == nullptr || it->second == map)) _registry.erase(it);
    }
    EventMap<T>* Find(HWND hwnd) {
        CSLock lock(_lock);
        auto it = _registry.find(hwnd);
        return it == _registry.end() ? nullptr : it->second;
    }

    // Puts a map into the broadcast set (nothing when it is there already).
    void Register(EventMap<T>* map) { _listeners.Insert(map); }
    void Unregister(EventMap<T>* map) { _listeners.Erase(map); }
    WINDOW::BroadcastSet<T>& Listeners() { return _listeners; }
    EventMap<T>& DefaultMap() { return _defaultMap; }
    CriticalSection& Lock() { return _lock; }

    Result Dispatch(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        EventMap<T>* map = nullptr;
        {
            CSLock lock(_lock);
            auto it = _registry.find(hwnd);
            map = it != _registry.end() ? it->second : &_defaultMap;
        }
        return map->Invoke(hwnd, message, wParam, lParam);
    }

    // Broadcast, then dispatch: the step of every static procedure.
    Result Route(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        _listeners.Broadcast(hwnd, message, wParam, lParam);
        return Dispatch(hwnd, message, wParam, lParam);
    }

    // The main window's instance, made on first use.
    static EventProcedure& FrameInstance() {
        static EventProcedure instance;
        return instance;
    }
    // The procedure of the main window. No exception leaves it.
    static Result CALLBACK FrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        return WINDOW::GuardedWindowMessage<Result>(L"EventProcedure<long>::FrameProc", hwnd, message, [&] {
            return FrameInstance().Route(hwnd, message, wParam, lParam);
        });
    }

private:
    std::map<HWND, EventMap<T>*> _registry;
    CriticalSection _lock;
    EventMap<T> _defaultMap;
    WINDOW::BroadcastSet<T> _listeners;
};

namespace WINDOW {

// The pair used by the dialogs that register their own maps (the port scan
// and packet capture windows): a registry of dialog handle to map ...
class DlgEventMaps : public EventProcedure<int> {
public:
    static DlgEventMaps& Instance() {
        static DlgEventMaps instance;
        return instance;
    }
};

// ... and its broadcast set, with the dialog procedure of the pair.
class DlgObjectMap : public BroadcastSet<int> {
public:
    static DlgObjectMap& Instance() {
        static DlgObjectMap instance;
        return instance;
    }
    // No exception leaves it.
    static INT_PTR CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        return GuardedDialogMessage(L"WINDOW::DlgObjectMap::WindowProc", hwnd, message, [&]() -> INT_PTR {
            Instance().Broadcast(hwnd, message, wParam, lParam);
            return DlgEventMaps::Instance().Dispatch(hwnd, message, wParam, lParam);
        });
    }
};

// A window's fall-back procedure object.
class DefProcedure {
public:
    using Function = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;
    DefProcedure() : _fn(DefWindowProcW) {}
    explicit DefProcedure(Function fn) : _fn(std::move(fn)) {}
    virtual ~DefProcedure() = default;
    void Set(Function fn) {
        CSLock lock(_lock);
        _fn = std::move(fn);
    }
    LRESULT Call(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        Function copy;
        {
            CSLock lock(_lock);
            copy = _fn;
        }
        return copy ? copy(hwnd, message, wParam, lParam) : 0;
    }

private:
    Function _fn;
    CriticalSection _lock;
};

}  // namespace WINDOW
