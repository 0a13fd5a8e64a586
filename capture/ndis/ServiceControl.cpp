#include "capture/ndis/ServiceControl.h"

#include <memory>
#include <type_traits>

#include "foundation/SystemQueries.h"

namespace NDIS {

namespace {

using ServiceHandle = std::unique_ptr<std::remove_pointer_t<SC_HANDLE>, decltype(&CloseServiceHandle)>;

// The service opened with `access`; empty when the manager or the service
// cannot be opened.
ServiceHandle OpenService(const std::wstring& name, DWORD access, ServiceHandle& manager) {
    manager = ServiceHandle(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT), &CloseServiceHandle);
    if (!manager) return ServiceHandle(nullptr, &CloseServiceHandle);
    return ServiceHandle(OpenServiceW(manager.get(), name.c_str(), access), &CloseServiceHandle);
}

}  // namespace

bool PlatformServiceControl::IsRunning(const std::wstring& name) { return SYSTEM::IsServiceRunning(name); }

void PlatformServiceControl::Start(const std::wstring& name) {
    ServiceHandle manager(nullptr, &CloseServiceHandle);
    ServiceHandle service = OpenService(name, SERVICE_START, manager);
    if (!service) return;
    // A start that is accepted is asked again until the service answers
    // that it runs (or refuses).
    for (int attempt = 0; attempt < 200 && StartServiceW(service.get(), 0, nullptr); ++attempt) Sleep(50);
}

void PlatformServiceControl::Stop(const std::wstring& name) {
    ServiceHandle manager(nullptr, &CloseServiceHandle);
    ServiceHandle service = OpenService(name, SERVICE_STOP, manager);
    if (!service) return;
    SERVICE_STATUS status{};
    ControlService(service.get(), SERVICE_CONTROL_STOP, &status);
}

}  // namespace NDIS
