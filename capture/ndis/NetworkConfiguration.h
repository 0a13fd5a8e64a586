#pragma once
// The machine's network configuration as the NDIS capture uses it: one
// configuration object with its write lock, one component found by its
// identifier, and that component's binding paths below it, each with the
// instance GUIDs of the lower components of its interfaces.
//
// Every call answers the HRESULT of the platform call it stands for.

#include <windows.h>

#include <functional>
#include <memory>

#include "foundation/ServiceSlot.h"

namespace NDIS {

class BindingPath {
public:
    virtual ~BindingPath() = default;
    // Calls `visit` with the lower component's instance GUID of each of the
    // path's interfaces, in order, while it returns nonzero.
    virtual HRESULT ForEachBindingInterface(const std::function<int(const GUID& lower)>& visit) = 0;
    virtual HRESULT IsEnabled() = 0;
    virtual HRESULT Enable(bool enable) = 0;
};

class NetworkConfiguration {
public:
    virtual ~NetworkConfiguration() = default;
    virtual HRESULT AcquireWriteLock(DWORD timeoutMs, const wchar_t* client) = 0;
    virtual HRESULT ReleaseWriteLock() = 0;
    virtual HRESULT Initialize() = 0;
    virtual HRESULT Uninitialize() = 0;
    // Finds the component (S_FALSE: no such component) and takes its
    // bindings.
    virtual HRESULT FindComponent(const wchar_t* id) = 0;
    // Calls `visit` for each binding path below the found component, in
    // order, while it returns nonzero.
    virtual HRESULT ForEachBindingPath(const std::function<int(BindingPath&)>& visit) = 0;
    virtual HRESULT Apply() = 0;
};

// Makes a configuration object with its lock interface (COM must be
// initialised on the calling thread).
class NetworkConfigurationFactory {
public:
    virtual ~NetworkConfigurationFactory() = default;
    virtual HRESULT Create(std::unique_ptr<NetworkConfiguration>& out) = 0;
};

// The platform's network configuration over COM.
class PlatformNetworkConfigurationFactory : public NetworkConfigurationFactory {
public:
    HRESULT Create(std::unique_ptr<NetworkConfiguration>& out) override;
};

using NetworkConfigurationSlot = SYSTEM::ServiceSlot<NetworkConfigurationFactory, PlatformNetworkConfigurationFactory>;

}  // namespace NDIS
