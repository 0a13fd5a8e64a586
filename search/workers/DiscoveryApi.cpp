#include "search/workers/DiscoveryApi.h"

#include <mutex>

namespace WORKER {

namespace {

class PlatformDiscoveryProvider : public DiscoveryProvider {
public:
    explicit PlatformDiscoveryProvider(SYSTEM::FD::IFunctionDiscovery* fd) : _fd(fd) {}
    ~PlatformDiscoveryProvider() override {
        Stop();
        _fd->Release();
    }

    HRESULT Start(const std::wstring& category, SYSTEM::FD::IFunctionDiscoveryNotification* sink) override {
        Stop();
        HRESULT hr = _fd->CreateInstanceCollectionQuery(category.c_str(), nullptr, TRUE, sink, nullptr, &_query);
        if (FAILED(hr) || !_query) return FAILED(hr) ? hr : E_FAIL;
        hr = _query->Execute(&_collection);
        return hr == E_PENDING ? S_OK : hr;
    }

    void Stop() override {
        if (_collection) _collection->Release();
        if (_query) _query->Release();
        _collection = nullptr;
        _query = nullptr;
    }

private:
    SYSTEM::FD::IFunctionDiscovery* _fd;
    SYSTEM::FD::IFunctionInstanceCollectionQuery* _query = nullptr;
    SYSTEM::FD::IFunctionInstanceCollection* _collection = nullptr;
};


}  // namespace

HRESULT PlatformDiscoveryApi::Create(std::unique_ptr<DiscoveryProvider>& out) {
    out.reset();
    SYSTEM::FD::IFunctionDiscovery* fd = nullptr;
    const HRESULT hr = CoCreateInstance(SYSTEM::FD::CLSID_FunctionDiscovery, nullptr, CLSCTX_ALL,
                                        SYSTEM::FD::IID_IFunctionDiscovery, reinterpret_cast<void**>(&fd));
    if (FAILED(hr) || !fd) return FAILED(hr) ? hr : E_FAIL;
    out = std::make_unique<PlatformDiscoveryProvider>(fd);
    return S_OK;
}

}  // namespace WORKER
