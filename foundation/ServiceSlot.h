#pragma once
// The program's one kind of process-wide seam: a slot that holds the
// implementation of something the program reaches outside itself through
// (the system's tables and calls, a dialog, a file replace). It holds the
// platform's implementation unless a test puts another in, for the life of
// a ScopedSlot. Production code never swaps a slot to change what it does:
// it takes a parameter.
//
// A slot is named by its seam type, which gives the held value and what
// stands there when nothing was put in:
//     struct Seam { using Value = ...; static Value Default(); };
// Most seams are an interface with a platform class (ServiceSlot below); a
// seam that is a single function holds a std::function whose default is
// the platform's function.

#include <functional>
#include <memory>
#include <utility>

#include "foundation/Synchronization.h"

namespace SYSTEM {

template <typename Seam>
class Slot {
public:
    using Value = typename Seam::Value;

    static Value Current() {
        SlimGuard hold(_lock());
        Value& value = _value();
        if (!value) value = Seam::Default();
        return value;
    }
    // An empty value puts the default back; returns the previous value.
    static Value Set(Value value) {
        SlimGuard hold(_lock());
        Value previous = std::move(_value());
        _value() = value ? std::move(value) : Seam::Default();
        return previous;
    }

private:
    static SlimLock& _lock() {
        static SlimLock lock;
        return lock;
    }
    static Value& _value() {
        static Value value;
        return value;
    }
};

// An interface whose default is a new Platform.
template <typename Interface, typename Platform>
struct PlatformSeam {
    using Value = std::shared_ptr<Interface>;
    static Value Default() { return std::make_shared<Platform>(); }
};
template <typename Interface, typename Platform>
using ServiceSlot = Slot<PlatformSeam<Interface, Platform>>;

// A single function whose default is the platform's `function`. Tag keeps
// apart two seams of the same signature.
template <typename Tag, typename Signature, auto function>
struct FunctionSeam {
    using Value = std::function<Signature>;
    static Value Default() { return function; }
};

// A hook a test may put in; empty (nothing is called) by default.
template <typename Tag, typename Signature>
struct HookSeam {
    using Value = std::function<Signature>;
    static Value Default() { return {}; }
};

// Puts a value into a slot for its own life and then the previous one back.
template <typename SlotType>
class ScopedSlot {
public:
    explicit ScopedSlot(typename SlotType::Value value) : _previous(SlotType::Set(std::move(value))) {}
    ~ScopedSlot() { SlotType::Set(std::move(_previous)); }
    ScopedSlot(const ScopedSlot&) = delete;
    ScopedSlot& operator=(const ScopedSlot&) = delete;

private:
    typename SlotType::Value _previous;
};

}  // namespace SYSTEM
