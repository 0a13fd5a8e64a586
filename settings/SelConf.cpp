#include "settings/SelConf.h"

#include <mutex>

#include "settings/SettingKeys.h"

namespace {

// The parameter of a Choice row: the enumeration its key stands for.
std::unique_ptr<Parameter> ChoiceParameter(const SETTINGKEY::Row& row) {
    const std::wstring section = row.name.section, key = row.name.key;
    if (key == SETTINGKEY::FindType.key)
        return std::make_unique<ItemParameter<::FindType, int>>(section, key, static_cast<::FindType>(row.confDefault));
    if (key == SETTINGKEY::FindWkgrpFunc.key)
        return std::make_unique<ItemParameter<::FindWkgrp_Func, int>>(section, key,
                                                                      static_cast<::FindWkgrp_Func>(row.confDefault));
    if (key == SETTINGKEY::IPTYPE.key)
        return std::make_unique<ItemParameter<::IpType, int>>(section, key, static_cast<::IpType>(row.confDefault));
    return std::make_unique<ItemParameter<int, int>>(section, key, row.confDefault);
}

}  // namespace

SelConf::SelConf() {
    using SETTINGKEY::Kind;
    for (const auto& row : SETTINGKEY::Rows()) {
        if (!row.configured) continue;
        const std::wstring section = row.name.section, key = row.name.key;
        switch (row.kind) {
        case Kind::Number: AddLimitedNumber(section, key, row.confDefault, row.low, row.high); break;
        case Kind::Flag: AddBoolFromInt(section, key, row.confDefault); break;
        case Kind::Choice: _add(key, section, ChoiceParameter(row)); break;
        case Kind::Text: _add(key, section, std::make_unique<TextParameter>(section, key, L"", static_cast<unsigned>(row.high))); break;
        case Kind::Target: _add(key, section, std::make_unique<SelPingTargetParameter>(section, key, L"")); break;
        }
    }
    // Run-time flags and the lists bound to whole sections.
    AddBool(L"", L"__NEEDS_SEARCH", true);
    _add(L"", L"ListViewOrder", std::make_unique<SelOrderParameterList>());
    AddBool(L"", L"__IS_DISP_CHANGED", false);
    AddBool(L"", L"__IS_DISP_OVERWRITING", false);
    AddBool(L"", L"__IS_DISP_ADDING", false);
    AddBool(L"", L"__IS_DISP_DELETING", false);
    AddBool(L"", L"__IS_DISP_TEMP", false);
    _add(L"RngeIpv4_", L"SearchRange", std::make_unique<SelIPScopeParameterListT<AF_INET>>());
    _add(L"RngeIpv6_", L"SearchRange", std::make_unique<SelIPScopeParameterListT<AF_INET6>>());
    AddBool(L"", L"__IS_SCOPE_CHANGING", false);
}

SelConf::SelConf(const std::shared_ptr<ObjectVar>& tree) : SelConf() {
    if (!tree) return;
    for (auto& [id, p] : parameters) p->Load(tree);
}

void SelConf::_add(const std::wstring& key, const std::wstring& section, std::unique_ptr<Parameter> p) {
    parameters.emplace(std::make_pair(key, section), std::move(p));
}

void SelConf::AddBoolFromInt(const std::wstring& section, const std::wstring& key, int value) {
    _add(key, section, std::make_unique<BoolParameter>(section, key, value != 0));
}

void SelConf::AddBool(const std::wstring& section, const std::wstring& key, bool value) {
    _add(key, section, std::make_unique<BoolParameter>(section, key, value));
}

void SelConf::AddLimitedNumber(const std::wstring& section, const std::wstring& key, int value, int min, int max) {
    _add(key, section, std::make_unique<IntParameter>(section, key, value, min, max));
}

bool SelConf::IsValid() const {
    for (const auto& [id, p] : parameters)
        if (!p->IsValid()) return false;
    return true;
}

void SelConf::Save(const std::shared_ptr<ObjectVar>& tree) const {
    if (!tree) return;
    for (const auto& [id, p] : parameters) p->Save(tree);
}

SelIPScopeParameterList* SelConf::SearchRange(::IpType type) const {
    if (type == IPTYPE_IPV4) return Get<SelIPScopeParameterList>(L"RngeIpv4_", L"SearchRange");
    if (type == IPTYPE_IPV6) return Get<SelIPScopeParameterList>(L"RngeIpv6_", L"SearchRange");
    return nullptr;
}

std::wstring GetSelConfDefaultText(const std::wstring& section, const std::wstring& key) {
    static std::map<std::pair<std::wstring, std::wstring>, std::wstring> cache;
    static std::once_flag filled;
    std::call_once(filled, [] {
        auto tree = std::make_shared<ObjectVar>();
        SelConf().Save(tree);
        for (const auto& [sectionName, s] : tree->Members()) {
            auto object = std::dynamic_pointer_cast<ObjectVar>(s);
            if (!object) continue;
            for (const auto& [name, leaf] : object->Members())
                if (auto text = std::dynamic_pointer_cast<StrVar>(leaf)) cache[{name, sectionName}] = text->Value();
        }
    });
    auto it = cache.find({key, section});
    return it == cache.end() ? L"" : it->second;
}
