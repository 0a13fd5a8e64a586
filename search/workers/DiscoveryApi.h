#pragma once
// The Function Discovery calls of the device search, behind one small
// interface so that tests can answer with recorded devices.

#include <windows.h>

#include <memory>
#include <string>

#include "foundation/FDHelper.h"
#include "foundation/ServiceSlot.h"

namespace WORKER {

// One Function Discovery object.
class DiscoveryProvider {
public:
    virtual ~DiscoveryProvider() = default;
    // Creates the query of every function instance of `category` (all
    // subcategories) with `sink` as its notification and executes it. A
    // query still running counts as success. The query and its collection
    // stay alive until Stop or destruction: answers arrive at the sink
    // meanwhile.
    virtual HRESULT Start(const std::wstring& category, SYSTEM::FD::IFunctionDiscoveryNotification* sink) = 0;
    // Releases the collection and the query.
    virtual void Stop() = 0;
};

class DiscoveryApi {
public:
    virtual ~DiscoveryApi() = default;
    // Creates a Function Discovery object; a failure leaves `out` empty.
    virtual HRESULT Create(std::unique_ptr<DiscoveryProvider>& out) = 0;
};

class PlatformDiscoveryApi : public DiscoveryApi {
public:
    HRESULT Create(std::unique_ptr<DiscoveryProvider>& out) override;
};

// The Function Discovery calls every caller uses: the platform's unless a test put others in.
using DiscoveryApiSlot = SYSTEM::ServiceSlot<DiscoveryApi, PlatformDiscoveryApi>;
inline std::shared_ptr<DiscoveryApi> CurrentDiscoveryApi() { return DiscoveryApiSlot::Current(); }

}  // namespace WORKER
