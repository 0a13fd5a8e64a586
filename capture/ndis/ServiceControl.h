#pragma once
// Starting, stopping and asking after a local service, as the NDIS capture
// does with its capture service.

#include <windows.h>

#include <string>

#include "foundation/ServiceSlot.h"

namespace NDIS {

class ServiceControl {
public:
    virtual ~ServiceControl() = default;
    // Whether the service is running.
    virtual bool IsRunning(const std::wstring& name) = 0;
    // Asks the service to start; failures are ignored.
    virtual void Start(const std::wstring& name) = 0;
    // Sends the service the stop control; failures are ignored.
    virtual void Stop(const std::wstring& name) = 0;
};

// The service control manager of this machine.
class PlatformServiceControl : public ServiceControl {
public:
    bool IsRunning(const std::wstring& name) override;
    // StartServiceW, again every 50 ms while it succeeds.
    void Start(const std::wstring& name) override;
    void Stop(const std::wstring& name) override;
};

using ServiceControlSlot = SYSTEM::ServiceSlot<ServiceControl, PlatformServiceControl>;

}  // namespace NDIS
