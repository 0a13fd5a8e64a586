#include "capture/PacketCaptureSettings.h"

#include <algorithm>

#include "capture/FilterTables.h"
#include "foundation/StringUtil.h"
#include "net/AdapterList.h"
#include "settings/IniFile.h"
#include "settings/SettingKeys.h"

namespace {

std::wstring Shortened(const std::wstring& text, size_t length) { return text.substr(0, length); }

// The protocol names of the table joined by ",": what a missing key reads.
std::wstring AllProtocolNames() {
    std::wstring all;
    for (const auto& [number, name] : ProtocolNameTable()) {
        if (!all.empty()) all += L",";
        all += name;
    }
    return all;
}

}  // namespace

void PacketCaptureSettings::ClearConditions() {
    protocols.clear();
    sourceV4.clear();
    destinationV4.clear();
    sourceV6.clear();
    destinationV6.clear();
    sourcePorts.clear();
    destinationPorts.clear();
    lengths.clear();
    excludeProtocols = false;
}

std::pair<std::vector<int>, bool> ProtocolCondition(const std::vector<std::wstring>& names) {
    const auto& table = ProtocolNameTable();
    const std::wstring& other = table.at(-1);
    auto listed = [&names](const std::wstring& name) { return std::find(names.begin(), names.end(), name) != names.end(); };
    std::vector<int> numbers;
    if (names.empty()) {
        // Nothing chosen is read as everything, as the settings window shows it.
        for (const auto& [number, name] : table) numbers.push_back(number);
        return {numbers, false};
    }
    const bool exclude = listed(other);
    for (const auto& [number, name] : table)
        if (listed(name) != exclude) numbers.push_back(number);
    return {numbers, exclude};
}

void PacketCaptureConfig::LoadSettings() {
    IniFile ini;
    ini.section = L"Corvale";
    iconSize = ini.ReadInt(SETTINGKEY::IconSize);

    ini.section = L"Packet";
    settings.ClearConditions();
    filter4.Reset();
    filter6.Reset();
    settings.ipVersion = ini.ReadInt(L"Mon_IP", 0);
    settings.captureMethod = ini.ReadInt(L"Mon_Cap", 0);
    if (settings.ipVersion != 0 && settings.ipVersion != 1) settings.ipVersion = 0;
    if (settings.captureMethod != 0 && settings.captureMethod != 1) settings.captureMethod = 0;
    settings.ClearConditions();

    const int kind = settings.ipVersion == 0 ? 0 : (settings.captureMethod == 0 ? 1 : 2);
    const auto& [prefix, count] = FilterKeyTable().at(kind);
    std::vector<std::wstring> texts;
    for (int i = 1; i <= count; ++i) {
        std::wstring text = ini.ReadString(prefix + std::to_wstring(i), L"");
        if (!text.empty()) texts.push_back(text);
    }
    const bool v4 = settings.ipVersion == 0;
    if (v4) {
        auto conditions = PacketFilterT<AF_INET>::FromText(texts);
        if (!filter4.Apply(conditions)) filter4.Reset();
    } else {
        auto conditions = PacketFilterT<AF_INET6>::FromText(texts);
        if (!filter6.Apply(conditions)) filter6.Reset();
    }

    const std::wstring protocolText = ini.ReadString(v4 ? L"Mon_Protocol_4" : L"Mon_Protocol_6", AllProtocolNames());
    std::vector<std::wstring> names;
    for (auto& name : STRING::Split(protocolText, L","))
        if (!name.empty()) names.push_back(std::move(name));
    auto [numbers, exclude] = ProtocolCondition(names);
    settings.excludeProtocols = exclude;
    (v4 ? filter4.protocols : filter6.protocols) = std::move(numbers);

    std::vector<IP::AdapterInfo> read;
    if (!IP::AdapterList::Read(v4 ? AF_INET : AF_INET6, read)) return;
    settings.adapters = std::move(read);
    if (settings.adapters.empty()) return;
    const IP::AdapterInfo& first = settings.adapters.front();
    settings.nicAddress = Shortened(first.addressText, kNicAddressLength);
    settings.nicName = ini.ReadString(L"Mon_NIC", first.friendlyName);
    for (const auto& adapter : settings.adapters) {
        if (adapter.friendlyName == settings.nicName) {
            settings.nicAddress = Shortened(adapter.addressText, kNicAddressLength);
            return;
        }
    }
    settings.nicName = first.friendlyName;
}

void PacketCaptureConfig::CopyConditions() {
    const bool exclude = settings.excludeProtocols;
    settings.ClearConditions();
    settings.excludeProtocols = exclude;
    if (settings.ipVersion == 0) {
        settings.protocols = filter4.protocols;
        settings.sourceV4 = filter4.srcRanges;
        settings.destinationV4 = filter4.dstRanges;
        settings.sourcePorts = filter4.srcPortRanges;
        settings.destinationPorts = filter4.dstPortRanges;
        settings.lengths = filter4.lenRanges;
    } else {
        settings.protocols = filter6.protocols;
        settings.sourceV6 = filter6.srcRanges;
        settings.destinationV6 = filter6.dstRanges;
        settings.sourcePorts = filter6.srcPortRanges;
        settings.destinationPorts = filter6.dstPortRanges;
        settings.lengths = filter6.lenRanges;
    }
}
