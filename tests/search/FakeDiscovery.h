#pragma once
// Recorded devices for the device search: property stores, function
// instances and providers that announce them to a notification sink from a
// thread of their own, as Function Discovery does.

#include <windows.h>
#include <objbase.h>
#include <propidl.h>
#include <propsys.h>

#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/FDHelper.h"
#include "search/workers/DiscoveryApi.h"

namespace TESTS {

// One property value, copied into a fresh PROPVARIANT on every read.
struct PropValue {
    VARTYPE vt = VT_EMPTY;
    std::wstring text;
    std::vector<BYTE> bytes;
    std::vector<std::wstring> texts;
    GUID guid{};
    ULONG number = 0;
    bool flag = false;

    static PropValue Text(std::wstring t) {
        PropValue v;
        v.vt = VT_LPWSTR;
        v.text = std::move(t);
        return v;
    }
    static PropValue Bool(bool b) {
        PropValue v;
        v.vt = VT_BOOL;
        v.flag = b;
        return v;
    }
    static PropValue Bytes(std::vector<BYTE> b) {
        PropValue v;
        v.vt = VT_VECTOR | VT_UI1;
        v.bytes = std::move(b);
        return v;
    }
    static PropValue Texts(std::vector<std::wstring> t) {
        PropValue v;
        v.vt = VT_VECTOR | VT_LPWSTR;
        v.texts = std::move(t);
        return v;
    }
    static PropValue Clsid(const GUID& g) {
        PropValue v;
        v.vt = VT_CLSID;
        v.guid = g;
        return v;
    }
    static PropValue UInt(ULONG n) {
        PropValue v;
        v.vt = VT_UI4;
        v.number = n;
        return v;
    }

    static wchar_t* Copy(const std::wstring& t) {
        auto* p = static_cast<wchar_t*>(CoTaskMemAlloc((t.size() + 1) * sizeof(wchar_t)));
        std::memcpy(p, t.c_str(), (t.size() + 1) * sizeof(wchar_t));
        return p;
    }
    void Fill(PROPVARIANT& out) const {
        PropVariantInit(&out);
        out.vt = vt;
        switch (vt) {
        case VT_LPWSTR:
            out.pwszVal = Copy(text);
            break;
        case VT_BOOL:
            out.boolVal = flag ? VARIANT_TRUE : VARIANT_FALSE;
            break;
        case VT_VECTOR | VT_UI1:
            out.caub.cElems = static_cast<ULONG>(bytes.size());
            out.caub.pElems = static_cast<UCHAR*>(CoTaskMemAlloc(bytes.size() ? bytes.size() : 1));
            if (!bytes.empty()) std::memcpy(out.caub.pElems, bytes.data(), bytes.size());
            break;
        case VT_VECTOR | VT_LPWSTR:
            out.calpwstr.cElems = static_cast<ULONG>(texts.size());
            out.calpwstr.pElems = static_cast<LPWSTR*>(CoTaskMemAlloc((texts.size() + 1) * sizeof(LPWSTR)));
            for (size_t i = 0; i < texts.size(); ++i) out.calpwstr.pElems[i] = Copy(texts[i]);
            break;
        case VT_CLSID:
            out.puuid = static_cast<CLSID*>(CoTaskMemAlloc(sizeof(CLSID)));
            *out.puuid = guid;
            break;
        default:
            out.ulVal = number;
            break;
        }
    }
};

using PropList = std::vector<std::pair<PROPERTYKEY, PropValue>>;

class FakePropertyStore : public IPropertyStore {
public:
    explicit FakePropertyStore(PropList props, HRESULT readError = S_OK)
        : _props(std::move(props)), _error(readError) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (IsEqualIID(riid, IID_IUnknown)) {
            *out = this;
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++_refs; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG n = --_refs;
        if (n == 0) delete this;
        return n;
    }
    HRESULT STDMETHODCALLTYPE GetCount(DWORD* count) override {
        *count = static_cast<DWORD>(_props.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetAt(DWORD index, PROPERTYKEY* key) override {
        if (index >= _props.size()) return E_INVALIDARG;
        *key = _props[index].first;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetValue(REFPROPERTYKEY key, PROPVARIANT* value) override {
        PropVariantInit(value);
        if (FAILED(_error)) return _error;
        for (const auto& p : _props)
            if (IsEqualGUID(p.first.fmtid, key.fmtid) && p.first.pid == key.pid) p.second.Fill(*value);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetValue(REFPROPERTYKEY, REFPROPVARIANT) override { return STG_E_ACCESSDENIED; }
    HRESULT STDMETHODCALLTYPE Commit() override { return S_OK; }

private:
    virtual ~FakePropertyStore() = default;
    PropList _props;
    HRESULT _error;
    std::atomic<ULONG> _refs{1};
};

class FakeFunctionInstance : public SYSTEM::FD::IFunctionInstance {
public:
    explicit FakeFunctionInstance(PropList props) : _props(std::move(props)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++_refs; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG n = --_refs;
        if (n == 0) delete this;
        return n;
    }
    HRESULT STDMETHODCALLTYPE QueryService(REFGUID, REFIID, void** out) override {
        *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetID(WCHAR**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetProviderInstanceID(WCHAR**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OpenPropertyStore(DWORD, IPropertyStore** store) override {
        ++opened;
        *store = new FakePropertyStore(_props);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetCategory(WCHAR**, WCHAR**) override { return E_NOTIMPL; }

    std::atomic<int> opened{0};

private:
    virtual ~FakeFunctionInstance() = default;
    PropList _props;
    std::atomic<ULONG> _refs{1};
};

// What one provider category does when it is queried.
struct FakeCategory {
    std::vector<PropList> devices;
    bool completes = true;         // announces the end of its search
    HRESULT createError = S_OK;    // the discovery object cannot be made
    HRESULT startError = S_OK;     // the query fails
};

class FakeDiscoveryApi : public WORKER::DiscoveryApi {
public:
    class Provider : public WORKER::DiscoveryProvider {
    public:
        explicit Provider(FakeDiscoveryApi* api) : _api(api) {}
        ~Provider() override { Stop(); }
        HRESULT Start(const std::wstring& category, SYSTEM::FD::IFunctionDiscoveryNotification* sink) override {
            FakeCategory c = _api->Category(category);
            if (FAILED(c.startError)) return c.startError;
            sink->AddRef();
            ++_api->running;
            _thread = std::thread([sink, c, category] {
                for (const auto& props : c.devices) {
                    auto* instance = new FakeFunctionInstance(props);
                    sink->OnUpdate(SYSTEM::FD::QUA_ADD, 0, instance);
                    instance->Release();
                }
                if (c.completes) sink->OnEvent(SYSTEM::FD::kEventSearchComplete, 0, category.c_str());
            });
            _sink = sink;
            return S_OK;
        }
        void Stop() override {
            if (_thread.joinable()) _thread.join();
            if (_sink) {
                _sink->Release();
                --_api->running;
                ++_api->stopped;
            }
            _sink = nullptr;
        }

    private:
        FakeDiscoveryApi* _api;
        std::thread _thread;
        SYSTEM::FD::IFunctionDiscoveryNotification* _sink = nullptr;
    };

    HRESULT Create(std::unique_ptr<WORKER::DiscoveryProvider>& out) override {
        std::lock_guard<std::mutex> guard(_lock);
        // The worker creates the objects in category order.
        const std::wstring category = _order.size() > created ? _order[created] : L"";
        ++created;
        if (FAILED(categories[category].createError)) return categories[category].createError;
        out = std::make_unique<Provider>(this);
        return S_OK;
    }

    FakeCategory Category(const std::wstring& name) {
        std::lock_guard<std::mutex> guard(_lock);
        return categories[name];
    }

    std::map<std::wstring, FakeCategory> categories;
    std::atomic<int> running{0};
    std::atomic<int> stopped{0};
    size_t created = 0;

private:
    std::mutex _lock;
    const std::vector<std::wstring> _order = {L"Provider\\Microsoft.Networking.SSDP",
                                              L"Provider\\Microsoft.Networking.WSD",
                                              L"Provider\\Microsoft.Networking.Netbios"};
};

using ScopedDiscoveryApi = SYSTEM::ScopedSlot<WORKER::DiscoveryApiSlot>;

}  // namespace TESTS
