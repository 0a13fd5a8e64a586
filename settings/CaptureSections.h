#pragma once
// Section "Packet" (packet capture) and section "PortScan".

#include <map>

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
    // Without an adapter "Mon_NIC" has none either: its empty default would
    // fail its own check again at every repair.
    bool HasDefault(const std::wstring& key) const override {
        return IsFixedKey(key) && !(key == L"Mon_NIC" && defaultNic.empty());
    }

private:
    // The prefix whose expression the key matches, or "".
    std::wstring _numbered_prefix(const std::wstring& key) const;

    std::wstring defaultNic;
    // The highest number of each numbered key prefix.
    std::map<std::wstring, int> numberedKeys;
};

class PortScanSection : public SectionBase {
public:
    PortScanSection();
    bool IsKey(const std::wstring& key) const override { return IsFixedKey(key); }
    bool IsValid(const std::wstring& key, const std::wstring& value) const override;
    std::wstring GetDefault(const std::wstring& key) const override;
};
