#pragma once
// Section "Packet" (packet capture) and section "PortScan".

#include <map>
#include <regex>

#include "settings/SectionBase.h"

class PacketSection : public SectionBase {
public:
    // Takes the first adapter's friendly name as the default "Mon_NIC".
    PacketSection();
    // The numbered filter keys (indices without leading zeros) and the
    // fixed keys.
    bool IsKey(const std::wstring& key) const override;
    bool IsValid(const std::wstring& key, const std::wstring& value) const override;
    std::wstring GetDefault(const std::wstring& key) const override;
    // Only the fixed keys have a default; a broken filter is commented out.
    bool HasDefault(const std::wstring& key) const override { return IsFixedKey(key); }

private:
    // The prefix whose expression the key matches, or "".
    std::wstring _numbered_prefix(const std::wstring& key) const;

    std::wstring defaultNic;
    std::map<std::wstring, std::wregex> numberedKeys;
};

class PortScanSection : public SectionBase {
public:
    PortScanSection();
    bool IsKey(const std::wstring& key) const override { return IsFixedKey(key); }
    bool IsValid(const std::wstring& key, const std::wstring& value) const override;
    std::wstring GetDefault(const std::wstring& key) const override;
};
