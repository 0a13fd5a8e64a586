#pragma once
// The vendor of a network adapter from its MAC address, and the mark of the
// address prefixes that belong to virtual-machine platforms.
//
// Vendor names come from maclist.ini in the program's folder: section
// "MAC Address", one key per prefix ("00-1A-2B"), the vendor as value.

#include <memory>
#include <string>

namespace SYSTEM {

class MacVendorInfo {
public:
    // Looks the address ("00-1A-2B-3C-4D-5E") up in the program's list.
    explicit MacVendorInfo(const std::wstring& macText);
    // The same with another list file.
    MacVendorInfo(const std::wstring& macText, const std::wstring& listPath);

    const std::wstring& ListPath() const { return _listPath; }
    const std::wstring& MacText() const { return _macText; }
    // Empty when the list has no name for the prefix.
    const std::wstring& Vendor() const { return _vendor; }
    bool IsVirtualMachine() const { return _virtualMachine; }

    // The list file beside the program.
    static std::wstring DefaultListPath();

private:
    void _lookup(const std::wstring& listPath);

    std::wstring _listPath;
    std::wstring _macText;
    std::wstring _vendor;
    bool _virtualMachine = false;
};

// One lookup, owned by the caller.
std::unique_ptr<MacVendorInfo> LoadMacVendorMap(std::wstring macText);

}  // namespace SYSTEM
