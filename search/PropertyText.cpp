#include "search/PropertyText.h"

#include <objbase.h>
#include <propidl.h>

#include <cwchar>

#include "net/IPAddrConverter.h"

namespace SEARCH {

// {656A3BB3-ECC0-43FD-8477-4AE0404A96CD}
#define CV_PNPX_GUID {0x656A3BB3, 0xECC0, 0x43FD, {0x84, 0x77, 0x4A, 0xE0, 0x40, 0x4A, 0x96, 0xCD}}
const PROPERTYKEY kPnpxIpAddress = {CV_PNPX_GUID, 12297};
const PROPERTYKEY kPnpxPhysicalAddress = {CV_PNPX_GUID, 12294};
const PROPERTYKEY kPnpxDeviceCategory = {CV_PNPX_GUID, 12292};
const PROPERTYKEY kPnpxDomainName = {CV_PNPX_GUID, 20480};
#undef CV_PNPX_GUID
const PROPERTYKEY kComputerNameAndGroup = {
    {0x63C6D5B8, 0xF73A, 0x4ACA, {0x96, 0x7E, 0x0C, 0xC7, 0x87, 0xE0, 0xB5, 0x59}}, 20483};

}  // namespace SEARCH

namespace {

std::wstring ValueText(const PROPVARIANT& value) {
    wchar_t buffer[1024] = {};
    switch (value.vt) {
    case VT_EMPTY:
        return L"";
    case VT_BOOL:
        return value.boolVal ? L"TRUE" : L"FALSE";
    case VT_LPWSTR:
        return value.pwszVal ? value.pwszVal : L"";
    case VT_CLSID:
        if (value.puuid && StringFromGUID2(*value.puuid, buffer, 1024) > 0) return buffer;
        return L"";
    case VT_VECTOR | VT_UI1: {
        if (value.caub.cElems != 6 || !value.caub.pElems) return L"";
        const UCHAR* b = value.caub.pElems;
        _snwprintf_s(buffer, 1024, _TRUNCATE, L"%02X-%02X-%02X-%02X-%02X-%02X", b[0], b[1], b[2], b[3], b[4], b[5]);
        return buffer;
    }
    case VT_VECTOR | VT_LPWSTR: {
        std::wstring joined;
        for (ULONG i = 0; i < value.calpwstr.cElems; ++i) {
            if (i) joined += L';';
            if (value.calpwstr.pElems[i]) joined += value.calpwstr.pElems[i];
        }
        return joined;
    }
    default:
        _snwprintf_s(buffer, 1024, _TRUNCATE, L"%08x", static_cast<unsigned>(value.ulVal));
        return buffer;
    }
}

}  // namespace

std::wstring GetPropertyText(IPropertyStore* store, const PROPERTYKEY& key) {
    if (!store) return L"";
    PROPVARIANT value;
    PropVariantInit(&value);
    std::wstring text;
    if (SUCCEEDED(store->GetValue(key, &value))) text = ValueText(value);
    PropVariantClear(&value);
    return text;
}

std::shared_ptr<WORKER::NtwkHostInfo> HostFromPropertyStore(IPropertyStore* store) {
    auto host = std::make_shared<WORKER::NtwkHostInfo>();
    std::wstring address = GetPropertyText(store, SEARCH::kPnpxIpAddress);
    if (!address.empty()) {
        // An IPv6 address may carry its zone ("%12"): the rows hold the
        // address alone.
        address = address.substr(0, address.find(L'%'));
        IP::IPAddrConverter converter(address, 0);
        if (!converter.IsValid()) return nullptr;
        const USHORT family = converter.GetFamily();
        if (family != AF_INET && family != AF_INET6) return nullptr;
        if (converter.IsLocalAddress()) return nullptr;
        (family == AF_INET ? host->ipv4 : host->ipv6) = converter.GetText();
    }
    host->mac = GetPropertyText(store, SEARCH::kPnpxPhysicalAddress);
    host->is_computer = GetPropertyText(store, SEARCH::kPnpxDeviceCategory) == L"Computers";
    if (!host->is_computer) {
        host->domain = GetPropertyText(store, SEARCH::kPnpxDomainName);
        return host;
    }
    const std::wstring name = GetPropertyText(store, SEARCH::kComputerNameAndGroup);
    const size_t slash = name.find(L'/');
    if (slash != std::wstring::npos) {
        host->host = name.substr(0, slash);
        const size_t colon = name.find(L':', slash);
        if (colon != std::wstring::npos) host->domain = name.substr(colon + 1);
    }
    return host;
}
