#pragma once
// 32-bit registry values of this machine's registry, as the NDIS capture
// reads and switches them. Keys are opened for reading and writing and
// made when missing.

#include <windows.h>

#include <string>

#include "foundation/ServiceSlot.h"

namespace NDIS {

class RegistryValues {
public:
    virtual ~RegistryValues() = default;
    // Opens (and makes) the key; ERROR_SUCCESS or the error.
    virtual LSTATUS OpenKey(HKEY root, const std::wstring& key) = 0;
    // Reads the value into `value` when it is a REG_DWORD; `type` is the
    // value's type. ERROR_SUCCESS, or the error of the key or the read
    // (ERROR_FILE_NOT_FOUND for a missing value).
    virtual LSTATUS ReadDword(HKEY root, const std::wstring& key, const std::wstring& name, DWORD& type,
                              DWORD& value) = 0;
    virtual LSTATUS WriteDword(HKEY root, const std::wstring& key, const std::wstring& name, DWORD value) = 0;
};

class PlatformRegistryValues : public RegistryValues {
public:
    LSTATUS OpenKey(HKEY root, const std::wstring& key) override;
    LSTATUS ReadDword(HKEY root, const std::wstring& key, const std::wstring& name, DWORD& type,
                      DWORD& value) override;
    LSTATUS WriteDword(HKEY root, const std::wstring& key, const std::wstring& name, DWORD value) override;
};

using RegistryValuesSlot = SYSTEM::ServiceSlot<RegistryValues, PlatformRegistryValues>;

}  // namespace NDIS
