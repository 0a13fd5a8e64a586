#include "settings/IniSections.h"

#include "settings/CaptureSections.h"
#include "settings/SearchRangeSection.h"
#include "settings/SearchSections.h"
#include "settings/WindowSections.h"

namespace {

IniSectionMap& Registry() {
    static IniSectionMap registry;
    return registry;
}

void Add(IniSectionMap& map, std::unique_ptr<SectionBase> section) {
    std::wstring name = section->GetName();
    map.emplace(name, std::move(section));
}

}  // namespace

void CreateIniSections() {
    IniSectionMap map;
    Add(map, std::make_unique<WindowPointSection>());
    Add(map, std::make_unique<AccountSection>());
    Add(map, std::make_unique<CorvaleSection>());
    Add(map, std::make_unique<WindowsSearchSection>());
    Add(map, std::make_unique<IpSearchSection>());
    Add(map, std::make_unique<RouteSearchSection>());
    Add(map, std::make_unique<SearchRangeSection>());
    Add(map, std::make_unique<ListViewOrderSection>());
    Add(map, std::make_unique<ListViewColumnSection>());
    Add(map, std::make_unique<PacketSection>());
    Add(map, std::make_unique<PortScanSection>());
    Registry() = std::move(map);
}

const IniSectionMap& IniSections() {
    if (Registry().empty()) CreateIniSections();
    return Registry();
}

const SectionBase* FindIniSection(const std::wstring& name) {
    const auto& map = IniSections();
    auto it = map.find(name);
    return it == map.end() ? nullptr : it->second.get();
}
