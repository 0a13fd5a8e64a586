#pragma once
// Runs a function once when the scope ends, unless it was run early.

#include <functional>
#include <utility>

namespace SYSTEM {

class ScopeExit {
public:
    ScopeExit() = default;
    explicit ScopeExit(std::function<void()> fn) : _fn(std::move(fn)) {}
    ~ScopeExit() { Execute(); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

    void Set(std::function<void()> fn) { _fn = std::move(fn); }
    // Runs the function now; the destructor then does nothing more.
    void Execute() {
        if (_fn) {
            auto fn = std::move(_fn);
            _fn = nullptr;
            fn();
        }
    }
    // Forgets the function without running it.
    void Dismiss() { _fn = nullptr; }

private:
    std::function<void()> _fn;
};

}  // namespace SYSTEM
