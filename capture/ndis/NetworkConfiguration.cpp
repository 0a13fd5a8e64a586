#include "capture/ndis/NetworkConfiguration.h"

#include <objbase.h>
#include <netcfgx.h>

#include <utility>

namespace NDIS {

namespace {

// The identifiers of the configuration object and its interfaces.
constexpr GUID kClsidNetCfg = {0x5b035261, 0x40f9, 0x11d1, {0xaa, 0xec, 0x00, 0x80, 0x5f, 0xc1, 0x27, 0x0e}};
constexpr GUID kIidNetCfg = {0xc0e8ae93, 0x306e, 0x11d1, {0xaa, 0xcf, 0x00, 0x80, 0x5f, 0xc1, 0x27, 0x0e}};
constexpr GUID kIidNetCfgLock = {0xc0e8ae9f, 0x306e, 0x11d1, {0xaa, 0xcf, 0x00, 0x80, 0x5f, 0xc1, 0x27, 0x0e}};
constexpr GUID kIidComponentBindings = {
    0xc0e8ae9e, 0x306e, 0x11d1, {0xaa, 0xcf, 0x00, 0x80, 0x5f, 0xc1, 0x27, 0x0e}};
constexpr DWORD kBindingPathsBelow = 2;

// Holds one reference of a COM interface.
template <typename T>
class ComRef {
public:
    ComRef() = default;
    ~ComRef() { reset(); }
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    T* get() const { return _p; }
    T* operator->() const { return _p; }
    explicit operator bool() const { return _p != nullptr; }
    T** put() {
        reset();
        return &_p;
    }
    void** put_void() { return reinterpret_cast<void**>(put()); }
    void reset() {
        if (_p) std::exchange(_p, nullptr)->Release();
    }

private:
    T* _p = nullptr;
};

// The instance GUID of the lower component of one binding interface.
HRESULT GetLowerComponentGuid(INetCfgBindingInterface* bindingInterface, GUID& guid) {
    ComRef<INetCfgComponent> lower;
    HRESULT hr = bindingInterface->GetLowerComponent(lower.put());
    if (hr != S_OK || !lower) return FAILED(hr) ? hr : E_FAIL;
    return lower->GetInstanceGuid(&guid);
}

class PlatformBindingPath : public BindingPath {
public:
    explicit PlatformBindingPath(INetCfgBindingPath* path) : _path(path) {}
    HRESULT ForEachBindingInterface(const std::function<int(const GUID& lower)>& visit) override {
        ComRef<IEnumNetCfgBindingInterface> interfaces;
        HRESULT hr = _path->EnumBindingInterfaces(interfaces.put());
        if (hr != S_OK) return FAILED(hr) ? hr : E_FAIL;
        for (;;) {
            ComRef<INetCfgBindingInterface> one;
            ULONG fetched = 0;
            if (interfaces->Next(1, one.put(), &fetched) != S_OK || !one) return S_OK;
            GUID lower{};
            hr = GetLowerComponentGuid(one.get(), lower);
            if (hr != S_OK) return hr;
            if (!visit(lower)) return S_OK;
        }
    }
    HRESULT IsEnabled() override { return _path->IsEnabled(); }
    HRESULT Enable(bool enable) override { return _path->Enable(enable ? TRUE : FALSE); }

private:
    INetCfgBindingPath* _path;
};

class PlatformNetworkConfiguration : public NetworkConfiguration {
public:
    HRESULT Create() {
        HRESULT hr = CoCreateInstance(kClsidNetCfg, nullptr, CLSCTX_SERVER, kIidNetCfg, _config.put_void());
        if (hr != S_OK) return hr;
        return _config->QueryInterface(kIidNetCfgLock, _lock.put_void());
    }
    HRESULT AcquireWriteLock(DWORD timeoutMs, const wchar_t* client) override {
        LPWSTR holder = nullptr;
        const HRESULT hr = _lock->AcquireWriteLock(timeoutMs, client, &holder);
        if (holder) CoTaskMemFree(holder);
        return hr;
    }
    HRESULT ReleaseWriteLock() override { return _lock->ReleaseWriteLock(); }
    HRESULT Initialize() override { return _config->Initialize(nullptr); }
    HRESULT Uninitialize() override { return _config->Uninitialize(); }
    HRESULT FindComponent(const wchar_t* id) override {
        _bindings.reset();
        _component.reset();
        const HRESULT hr = _config->FindComponent(id, _component.put());
        if (hr != S_OK) return hr;
        if (!_component) return S_FALSE;
        return _component->QueryInterface(kIidComponentBindings, _bindings.put_void());
    }
    HRESULT ForEachBindingPath(const std::function<int(BindingPath&)>& visit) override {
        if (!_bindings) return E_POINTER;
        ComRef<IEnumNetCfgBindingPath> paths;
        const HRESULT hr = _bindings->EnumBindingPaths(kBindingPathsBelow, paths.put());
        if (hr != S_OK) return FAILED(hr) ? hr : E_FAIL;
        for (;;) {
            ComRef<INetCfgBindingPath> one;
            ULONG fetched = 0;
            if (paths->Next(1, one.put(), &fetched) != S_OK || !one) return S_OK;
            PlatformBindingPath path(one.get());
            if (!visit(path)) return S_OK;
        }
    }
    HRESULT Apply() override { return _config->Apply(); }

private:
    // Released in the reverse order: bindings, component, lock, configuration.
    ComRef<INetCfg> _config;
    ComRef<INetCfgLock> _lock;
    ComRef<INetCfgComponent> _component;
    ComRef<INetCfgComponentBindings> _bindings;
};

}  // namespace

HRESULT PlatformNetworkConfigurationFactory::Create(std::unique_ptr<NetworkConfiguration>& out) {
    auto made = std::make_unique<PlatformNetworkConfiguration>();
    const HRESULT hr = made->Create();
    if (hr == S_OK) out = std::move(made);
    return hr;
}

}  // namespace NDIS
