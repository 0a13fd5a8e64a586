#pragma once
// Texts of the properties that discovered devices announce, and the host
// record the workgroup search builds from them.

#include <windows.h>
#include <propsys.h>

#include <memory>
#include <string>

#include "search/HostRecords.h"

namespace SEARCH {

// Properties of a network device announced through device discovery.
extern const PROPERTYKEY kPnpxIpAddress;        // address text, may carry a "%zone"
extern const PROPERTYKEY kPnpxPhysicalAddress;  // 6 bytes
extern const PROPERTYKEY kPnpxDeviceCategory;   // "Computers" for a computer
extern const PROPERTYKEY kPnpxDomainName;
extern const PROPERTYKEY kComputerNameAndGroup; // "NAME/...:GROUP"

}  // namespace SEARCH

// The value of one property as text: "" when missing or empty, "TRUE"/"FALSE",
// the text, a GUID in registry form, a 6-byte vector as a MAC text (other
// lengths ""), a text vector joined with ";", else "%08x" of the first word.
std::wstring GetPropertyText(IPropertyStore* store, const PROPERTYKEY& key);

// The host record of one discovered device; null when its address is not an
// IPv4 or IPv6 address or is an address of this computer.
std::shared_ptr<WORKER::NtwkHostInfo> HostFromPropertyStore(IPropertyStore* store);
