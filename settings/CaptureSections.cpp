#include "settings/CaptureSections.h"

#include <list>

#include "capture/PacketFilter.h"
#include "foundation/ConstantTables.h"
#include "foundation/StringUtil.h"
#include "net/ValueValidator.h"
#include "net/AdapterList.h"
#include "net/IPAddrConverter.h"
#include "settings/SettingKeys.h"
#include "settings/WinsockScope.h"
#include "tools/portscan/PortList.h"

namespace {

bool IsProtocolName(const std::wstring& text) {
    for (const auto& [number, name] : TABLE::ProtocolNames())
        if (name == text) return true;
    return false;
}

// A filter text is valid when the capture filter reads a condition from it.
bool _filter_is_valid(int family, const std::wstring& text) {
    if (family == AF_INET) return !PacketFilterT<AF_INET>::FromText({text}).empty();
    return !PacketFilterT<AF_INET6>::FromText({text}).empty();
}

bool _port_list_is_valid(const std::wstring& text) {
    std::vector<int> ports;
    return ParsePortRange(text, ports) == 0;
}

}  // namespace

PacketSection::PacketSection() {
    name = L"Packet";
    keys = {L"Mon_NIC", L"Mon_Protocol_4", L"Mon_Protocol_6", L"Mon_IP", L"Mon_Cap"};
    prefixes = {L"Mon_Filter_4_", L"Mon_Filter_6_winsock_", L"Mon_Filter_6_ndis_"};
    numberedKeys = {
        {L"Mon_Filter_4_", 50},
        {L"Mon_Filter_6_winsock_", 10},
        {L"Mon_Filter_6_ndis_", 50},
    };
    WinsockScope winsock;
    if (!winsock.Started()) return;
    for (USHORT family : {static_cast<USHORT>(AF_INET), static_cast<USHORT>(AF_INET6)}) {
        IP::AdapterList list(family, 15);
        if (list.Read() && !list.records.empty() && !list.records.front().friendlyName.empty()) {
            defaultNic = list.records.front().friendlyName;
            break;
        }
    }
}

std::wstring PacketSection::_numbered_prefix(const std::wstring& key) const {
    for (const auto& prefix : prefixes) {
        auto it = numberedKeys.find(prefix);
        if (it != numberedKeys.end() && SECTION::IsNumberedKey(key, prefix, it->second)) return prefix;
    }
    return L"";
}

bool PacketSection::IsKey(const std::wstring& key) const { return !_numbered_prefix(key).empty() || IsFixedKey(key); }

bool PacketSection::IsValid(const std::wstring& key, const std::wstring& value) const {
    if (key == L"Mon_NIC") return !value.empty();
    if (key == L"Mon_Protocol_4" || key == L"Mon_Protocol_6") {
        for (const auto& item : STRING::Split(value, L","))
            if (!IsProtocolName(item)) return false;
        return true;
    }
    if (key == L"Mon_IP" || key == L"Mon_Cap") return SECTION::IsDigits(value) && SECTION::SaturatingToInt(value) <= 1;
    std::wstring prefix = _numbered_prefix(key);
    if (prefix.empty()) return false;
    return _filter_is_valid(prefix == L"Mon_Filter_4_" ? AF_INET : AF_INET6, value);
}

std::wstring PacketSection::GetDefault(const std::wstring& key) const {
    if (key == L"Mon_NIC") return defaultNic;
    if (key == L"Mon_Protocol_4" || key == L"Mon_Protocol_6") {
        std::list<std::wstring> names;
        for (const auto& [number, text] : TABLE::ProtocolNames()) names.push_back(text);
        return STRING::Join(names, L",");
    }
    if (key == L"Mon_IP" || key == L"Mon_Cap") return L"0";
    return L"";
}

PortScanSection::PortScanSection() {
    name = L"PortScan";
    keys = SETTINGKEY::KeysOf(name);
}

bool PortScanSection::IsValid(const std::wstring& key, const std::wstring& value) const {
    if (key == L"IPAddress") {
        for (const auto& item : STRING::Split(value, L","))
            if (!IP::IPAddr(item, IP::PAD_NONE).IsValid()) return false;
        return true;
    }
    if (key == L"PortRange") return value.empty() || _port_list_is_valid(value);
    if (key == L"HostFile") {
        for (const auto& item : STRING::Split(value, L"|"))
            if (!VALID::ValueValidator::IsFileName(item.c_str())) return false;
        return true;
    }
    return SETTINGKEY::IsValidNumber(name, key, value);
}

std::wstring PortScanSection::GetDefault(const std::wstring& key) const {
    return SETTINGKEY::FileDefault(name, key);
}
