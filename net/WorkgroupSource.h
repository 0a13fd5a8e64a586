#pragma once
// Where the host search page gets the names of the workgroups and domains
// (the program's workgroup list cache, which the start-up code installs;
// tests install a fake), and whether a finished device discovery has filled
// the device cache (set by the workgroup search, read by the search and its
// settings page).

#include <atomic>
#include <functional>
#include <list>
#include <string>

#include "net/ServiceSlot.h"

namespace IP {

class WorkgroupSource {
public:
    using ListFn = std::function<void(std::list<std::wstring>&)>;
    using FinishFn = std::function<void()>;
    virtual ~WorkgroupSource() = default;
    // The callbacks run on the source's own thread.
    virtual void Request(ListFn onList, FinishFn onFinish) = 0;
    // Drops the pending requests; none of their callbacks runs afterwards.
    virtual void Cancel() = 0;
    // True while the source enumerates workgroups.
    virtual bool IsBusy() const = 0;
};

// No workgroup list: a request is never answered.
class NoWorkgroupSource : public WorkgroupSource {
public:
    void Request(ListFn, FinishFn) override {}
    void Cancel() override {}
    bool IsBusy() const override { return false; }
};

// The program's workgroup list cache as a source: any cache with Request,
// Cancel and IsBusy of the same shapes.
template <class Cache>
class WorkgroupCacheSource : public WorkgroupSource {
public:
    explicit WorkgroupCacheSource(Cache* cache) : _cache(cache) {}
    void Request(ListFn onList, FinishFn onFinish) override {
        if (_cache) _cache->Request(std::move(onList), std::move(onFinish));
    }
    void Cancel() override {
        if (_cache) _cache->Cancel();
    }
    bool IsBusy() const override { return _cache && _cache->IsBusy(); }

private:
    Cache* _cache;
};

// The program-wide source: none until one is set.
using WorkgroupSourceSlot = ServiceSlot<WorkgroupSource, NoWorkgroupSource>;

// Whether a device cache from a finished WS-Discovery search exists.
class DeviceCacheState {
public:
    virtual ~DeviceCacheState() = default;
    virtual bool IsFilled() const = 0;
    virtual void SetFilled(bool filled) = 0;
};

// The flag of the program run (false at start).
class DeviceCacheFlag : public DeviceCacheState {
public:
    bool IsFilled() const override { return _filled.load(); }
    void SetFilled(bool filled) override { _filled.store(filled); }

private:
    std::atomic<bool> _filled{false};
};

using DeviceCacheSlot = ServiceSlot<DeviceCacheState, DeviceCacheFlag>;

}  // namespace IP

namespace SYSTEM {
// The program-wide device-cache flag (IP::DeviceCacheSlot's).
inline void SetDeviceCacheFilled(bool filled) { IP::DeviceCacheSlot::Current()->SetFilled(filled); }
inline bool IsDeviceCacheFilled() { return IP::DeviceCacheSlot::Current()->IsFilled(); }
}  // namespace SYSTEM
