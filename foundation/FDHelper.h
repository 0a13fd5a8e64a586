#pragma once
// The Function Discovery interfaces the device search uses, and the
// notification sink that receives a provider query's answers.
//
// The interfaces are declared here in their binary layout (the toolchain's
// headers do not all match it), in namespace SYSTEM::FD.

#include <windows.h>
#include <objbase.h>
#include <propsys.h>

#include <atomic>
#include <functional>
#include <string>

#include "foundation/UniqueHandle.h"

namespace SYSTEM {
namespace FD {

using QUERYCONTEXT = DWORDLONG;
enum QueryUpdateAction { QUA_ADD = 0, QUA_REMOVE = 1, QUA_CHANGE = 2 };
constexpr DWORD kEventSearchComplete = 1000;

extern const CLSID CLSID_FunctionDiscovery;     // c72be2ec-8e90-452c-b29a-ab8ff1c071fc
extern const IID IID_IFunctionDiscovery;        // 4df99b70-e148-4432-b004-4c9eeb535a5e
extern const IID IID_IFunctionDiscoveryNotification;  // 5f6c1ba8-5330-422e-a368-572b244d3f87

// One function instance (a device): IServiceProvider layout first.
struct IFunctionInstance : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE QueryService(REFGUID service, REFIID riid, void** out) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetID(WCHAR** identity) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetProviderInstanceID(WCHAR** identity) = 0;
    virtual HRESULT STDMETHODCALLTYPE OpenPropertyStore(DWORD access, IPropertyStore** store) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCategory(WCHAR** category, WCHAR** subCategory) = 0;
};

struct IFunctionInstanceCollection : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetCount(DWORD* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE Get(const WCHAR* identity, DWORD* index, IFunctionInstance** instance) = 0;
    virtual HRESULT STDMETHODCALLTYPE Item(DWORD index, IFunctionInstance** instance) = 0;
    virtual HRESULT STDMETHODCALLTYPE Add(IFunctionInstance* instance) = 0;
    virtual HRESULT STDMETHODCALLTYPE Remove(DWORD index, IFunctionInstance** instance) = 0;
    virtual HRESULT STDMETHODCALLTYPE Delete(DWORD index) = 0;
    virtual HRESULT STDMETHODCALLTYPE DeleteAll() = 0;
};

struct IFunctionDiscoveryNotification : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE OnUpdate(QueryUpdateAction action, QUERYCONTEXT context,
                                               IFunctionInstance* instance) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnError(HRESULT hr, QUERYCONTEXT context, const WCHAR* provider) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnEvent(DWORD eventId, QUERYCONTEXT context, const WCHAR* provider) = 0;
};

struct IFunctionInstanceCollectionQuery : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE AddQueryConstraint(const WCHAR* name, const WCHAR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddPropertyConstraint(REFPROPERTYKEY key, const PROPVARIANT* value,
                                                            int constraint) = 0;
    virtual HRESULT STDMETHODCALLTYPE Execute(IFunctionInstanceCollection** collection) = 0;
};

struct IFunctionInstanceQuery;

struct IFunctionDiscovery : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetInstanceCollection(const WCHAR* category, const WCHAR* subCategory,
                                                            BOOL allSubCategories,
                                                            IFunctionInstanceCollection** collection) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInstance(const WCHAR* identity, IFunctionInstance** instance) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateInstanceCollectionQuery(const WCHAR* category, const WCHAR* subCategory,
                                                                    BOOL allSubCategories,
                                                                    IFunctionDiscoveryNotification* notification,
                                                                    QUERYCONTEXT* context,
                                                                    IFunctionInstanceCollectionQuery** query) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateInstanceQuery(const WCHAR* identity,
                                                          IFunctionDiscoveryNotification* notification,
                                                          QUERYCONTEXT* context, IFunctionInstanceQuery** query) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddInstance(int visibility, const WCHAR* category, const WCHAR* subCategory,
                                                  const WCHAR* categoryIdentity, IFunctionInstance** instance) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveInstance(int visibility, const WCHAR* category, const WCHAR* subCategory,
                                                     const WCHAR* categoryIdentity) = 0;
};

}  // namespace FD

// Receives the answers of one provider query. Function Discovery calls it on
// threads of its own; the callbacks run there. The completion event is set
// when the provider reports that its search is complete.
class CMyFDHelper : public FD::IFunctionDiscoveryNotification {
public:
    using UpdateFn = std::function<void(IPropertyStore*)>;
    using TextFn = std::function<void(const std::wstring&)>;

    // Reference count 1. IsReady() is false when the event could not be made.
    CMyFDHelper(UpdateFn onUpdate, TextFn onError, TextFn onEvent);
    CMyFDHelper(const CMyFDHelper&) = delete;
    CMyFDHelper& operator=(const CMyFDHelper&) = delete;

    bool IsReady() const { return _complete.get() != nullptr; }
    HANDLE CompletionEvent() const { return _complete.get(); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE OnUpdate(FD::QueryUpdateAction action, FD::QUERYCONTEXT context,
                                       FD::IFunctionInstance* instance) override;
    HRESULT STDMETHODCALLTYPE OnError(HRESULT hr, FD::QUERYCONTEXT context, const WCHAR* provider) override;
    HRESULT STDMETHODCALLTYPE OnEvent(DWORD eventId, FD::QUERYCONTEXT context, const WCHAR* provider) override;

protected:
    virtual ~CMyFDHelper() = default;  // through Release only

private:
    UpdateFn _on_update;
    TextFn _on_error;
    TextFn _on_event;
    std::atomic<LONG> _refs{1};
    UniqueHandle _complete;
};

}  // namespace SYSTEM
