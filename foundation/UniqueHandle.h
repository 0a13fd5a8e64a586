#pragma once
// Owners of Win32 handles.

#include <windows.h>
#include <utility>

namespace SYSTEM {

// Owns a kernel handle closed with CloseHandle. Both null and
// INVALID_HANDLE_VALUE count as "no handle".
class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(HANDLE h) : _h(h) {}
    ~UniqueHandle() { reset(); }
    UniqueHandle(UniqueHandle&& o) noexcept : _h(std::exchange(o._h, nullptr)) {}
    UniqueHandle& operator=(UniqueHandle&& o) noexcept {
        if (this != &o) { reset(std::exchange(o._h, nullptr)); }
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;

    HANDLE get() const { return _h; }
    explicit operator bool() const { return valid(_h); }
    HANDLE release() { return std::exchange(_h, nullptr); }
    void reset(HANDLE h = nullptr) {
        if (valid(_h)) CloseHandle(_h);
        _h = h;
    }

private:
    static bool valid(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    HANDLE _h = nullptr;
};

// Owns a module loaded with LoadLibrary.
class UniqueModule {
public:
    UniqueModule() = default;
    explicit UniqueModule(HMODULE h) : _h(h) {}
    ~UniqueModule() { reset(); }
    UniqueModule(UniqueModule&& o) noexcept : _h(std::exchange(o._h, nullptr)) {}
    UniqueModule& operator=(UniqueModule&& o) noexcept {
        if (this != &o) { reset(std::exchange(o._h, nullptr)); }
        return *this;
    }
    UniqueModule(const UniqueModule&) = delete;
    UniqueModule& operator=(const UniqueModule&) = delete;

    HMODULE get() const { return _h; }
    explicit operator bool() const { return _h != nullptr; }
    void reset(HMODULE h = nullptr) {
        if (_h) FreeLibrary(_h);
        _h = h;
    }

private:
    HMODULE _h = nullptr;
};

}  // namespace SYSTEM
