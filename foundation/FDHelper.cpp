#include "foundation/FDHelper.h"

#include <cwchar>

namespace SYSTEM {
namespace FD {

const CLSID CLSID_FunctionDiscovery = {0xc72be2ec, 0x8e90, 0x452c, {0xb2, 0x9a, 0xab, 0x8f, 0xf1, 0xc0, 0x71, 0xfc}};
const IID IID_IFunctionDiscovery = {0x4df99b70, 0xe148, 0x4432, {0xb0, 0x04, 0x4c, 0x9e, 0xeb, 0x53, 0x5a, 0x5e}};
const IID IID_IFunctionDiscoveryNotification = {
    0x5f6c1ba8, 0x5330, 0x422e, {0xa3, 0x68, 0x57, 0x2b, 0x24, 0x4d, 0x3f, 0x87}};

}  // namespace FD

CMyFDHelper::CMyFDHelper(UpdateFn onUpdate, TextFn onError, TextFn onEvent)
    : _on_update(std::move(onUpdate)),
      _on_error(std::move(onError)),
      _on_event(std::move(onEvent)),
      _complete(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

HRESULT CMyFDHelper::QueryInterface(REFIID riid, void** out) {
    if (!out) return E_POINTER;
    if (IsEqualIID(riid, FD::IID_IFunctionDiscoveryNotification) || IsEqualIID(riid, IID_IUnknown)) {
        *out = static_cast<FD::IFunctionDiscoveryNotification*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG CMyFDHelper::AddRef() { return static_cast<ULONG>(++_refs); }

ULONG CMyFDHelper::Release() {
    const LONG refs = --_refs;
    if (refs == 0) delete this;
    return static_cast<ULONG>(refs);
}

HRESULT CMyFDHelper::OnUpdate(FD::QueryUpdateAction action, FD::QUERYCONTEXT, FD::IFunctionInstance* instance) {
    if (!instance) return E_INVALIDARG;
    IPropertyStore* store = nullptr;
    const HRESULT hr = instance->OpenPropertyStore(STGM_READ, &store);
    if (SUCCEEDED(hr) && store && action == FD::QUA_ADD) _on_update(store);
    if (store) store->Release();
    return hr;
}

HRESULT CMyFDHelper::OnError(HRESULT hr, FD::QUERYCONTEXT, const WCHAR* provider) {
    if (!provider) return S_OK;
    wchar_t text[1024] = {};
    _snwprintf_s(text, 1024, _TRUNCATE, L"%ls encountered 0x%x.", provider, static_cast<unsigned>(hr));
    _on_error(text);
    return S_OK;
}

HRESULT CMyFDHelper::OnEvent(DWORD eventId, FD::QUERYCONTEXT, const WCHAR* provider) {
    if (eventId != FD::kEventSearchComplete) return S_OK;
    wchar_t text[1024] = {};
    _snwprintf_s(text, 1024, _TRUNCATE, L"SearchComplete %ls.", provider ? provider : L"");
    _on_event(text);
    SetEvent(_complete.get());
    return S_OK;
}

}  // namespace SYSTEM
