#include "capture/ndis/RegistryValues.h"

#include <memory>
#include <type_traits>

namespace NDIS {

namespace {

struct KeyCloser {
    void operator()(HKEY key) const { RegCloseKey(key); }
};
using KeyHandle = std::unique_ptr<std::remove_pointer_t<HKEY>, KeyCloser>;

LSTATUS Open(HKEY root, const std::wstring& key, KeyHandle& out) {
    HKEY opened = nullptr;
    const LSTATUS status = RegCreateKeyExW(root, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                           KEY_READ | KEY_WRITE, nullptr, &opened, nullptr);
    if (status == ERROR_SUCCESS) out.reset(opened);
    return status;
}

}  // namespace

LSTATUS PlatformRegistryValues::OpenKey(HKEY root, const std::wstring& key) {
    KeyHandle handle;
    return Open(root, key, handle);
}

LSTATUS PlatformRegistryValues::ReadDword(HKEY root, const std::wstring& key, const std::wstring& name, DWORD& type,
                                          DWORD& value) {
    KeyHandle handle;
    if (const LSTATUS status = Open(root, key, handle); status != ERROR_SUCCESS) return status;
    DWORD read = 0;
    DWORD size = sizeof(read);
    type = REG_NONE;
    const LSTATUS status =
        RegQueryValueExW(handle.get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&read), &size);
    if (status == ERROR_SUCCESS && type == REG_DWORD && size == sizeof(read)) value = read;
    return status;
}

LSTATUS PlatformRegistryValues::WriteDword(HKEY root, const std::wstring& key, const std::wstring& name,
                                           DWORD value) {
    KeyHandle handle;
    if (const LSTATUS status = Open(root, key, handle); status != ERROR_SUCCESS) return status;
    return RegSetValueExW(handle.get(), name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                          sizeof(value));
}

}  // namespace NDIS
