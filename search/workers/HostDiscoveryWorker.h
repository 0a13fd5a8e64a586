#pragma once
// Finds network devices through Function Discovery queries of the SSDP,
// WS-Discovery and NetBIOS providers, and hands each device's property store
// to the searcher. Knows nothing of result rows.

#include <windows.h>
#include <propsys.h>

#include <cstdint>
#include <functional>

#include "foundation/Worker.h"

namespace WORKER {

class HostDiscoveryWorker : public Worker_Base {
public:
    using DeviceFn = std::function<void(IPropertyStore*)>;

    // onDevice: each device found (on a Function Discovery thread; the store
    // is valid while the call runs). onTimeout: once for every provider whose
    // search did not complete within timeoutMs. onComplete: each provider
    // that reports its search complete.
    HostDiscoveryWorker(DeviceFn onDevice, std::function<void()> onTimeout, std::function<void()> onComplete,
                        uint32_t timeoutMs);
    void exec() override;

    static const wchar_t* const kCategories[3];

private:
    void _discover();

    DeviceFn _on_device;
    std::function<void()> _on_timeout;
    std::function<void()> _on_complete;
    uint32_t _timeout;
};

}  // namespace WORKER
