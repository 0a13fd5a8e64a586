#include "MacVendorInfo.h"

#include <windows.h>

#include <vector>

#include "ProgramState.h"

namespace SYSTEM {

namespace {

// Prefixes of the virtual adapters of the common virtual-machine platforms.
const wchar_t* const kVirtualMachinePrefixes[] = {L"00-05-69", L"00-0C-29", L"00-1C-14", L"00-50-56", L"00-1C-42",
                                                  L"00-16-3E", L"00-0F-4B", L"00-03-FF", L"52-54-00"};

}  // namespace

MacVendorInfo::MacVendorInfo(const std::wstring& macText) : _macText(macText) {
    if (_macText.size() < 9) return;
    _lookup(DefaultListPath());
}

MacVendorInfo::MacVendorInfo(const std::wstring& macText, const std::wstring& listPath) : _macText(macText) {
    if (_macText.size() < 9) return;
    _lookup(listPath);
}

std::wstring MacVendorInfo::DefaultListPath() { return ProgramFile(L"maclist.ini"); }

void MacVendorInfo::_lookup(const std::wstring& listPath) {
    _listPath = listPath;
    const std::wstring prefix = _macText.substr(0, 8);
    std::vector<wchar_t> buffer(1024, L'\0');
    DWORD n = GetPrivateProfileStringW(L"MAC Address", prefix.c_str(), L"", buffer.data(),
                                       static_cast<DWORD>(buffer.size()), _listPath.c_str());
    if (n >= buffer.size()) n = static_cast<DWORD>(buffer.size() - 1);
    _vendor.assign(buffer.data(), n);
    for (const wchar_t* vm : kVirtualMachinePrefixes)
        if (prefix == vm) _virtualMachine = true;
}

std::unique_ptr<MacVendorInfo> LoadMacVendorMap(std::wstring macText) {
    return std::make_unique<MacVendorInfo>(macText);
}

}  // namespace SYSTEM
