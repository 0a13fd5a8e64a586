#pragma once
// Where the host search page gets the names of the workgroups and domains:
// the program's workgroup list cache, reached through this narrow interface
// (the start-up code installs it; tests install a fake).

#include <functional>
#include <list>
#include <string>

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

namespace SYSTEM {
// The program-wide source (null: no workgroup list).
void SetWorkgroupSource(WorkgroupSource* source);
WorkgroupSource* GetWorkgroupSource();
// Whether a device cache from a finished WS-Discovery search exists; set by
// the host search.
void SetDeviceCacheFilled(bool filled);
bool IsDeviceCacheFilled();
}  // namespace SYSTEM
