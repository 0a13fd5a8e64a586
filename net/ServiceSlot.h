#pragma once
// A process-wide replaceable implementation of an interface: the platform's
// by default, a recorded one while a test installs it.

#include <memory>

#include "foundation/Synchronization.h"

namespace IP {

template <typename Interface, typename Platform>
class ServiceSlot {
public:
    static std::shared_ptr<Interface> Current() {
        CSLock lock(_lock());
        auto& slot = _slot();
        if (!slot) slot = std::make_shared<Platform>();
        return slot;
    }
    // nullptr restores the platform's; returns the previous one.
    static std::shared_ptr<Interface> Set(std::shared_ptr<Interface> service) {
        CSLock lock(_lock());
        auto previous = _slot();
        _slot() = service ? std::move(service) : std::make_shared<Platform>();
        return previous;
    }

private:
    static CriticalSection& _lock() {
        static CriticalSection cs;
        return cs;
    }
    static std::shared_ptr<Interface>& _slot() {
        static std::shared_ptr<Interface> slot;
        return slot;
    }
};

}  // namespace IP
