#include "settings/SelConf.h"

#include <mutex>

SelConf::SelConf() {
    AddBoolFromInt(L"Corvale", L"AddResult", 0);
    AddBoolFromInt(L"Corvale", L"OverwriteResult", 1);
    AddLimitedNumber(L"Corvale", L"ThreadMax", 256, 10, 1024);
    AddLimitedNumber(L"Corvale", L"LineMax", 30, 1, 256);
    _add(L"FindType", L"Corvale",
         std::make_unique<ItemParameter<::FindType, int>>(L"Corvale", L"FindType", FINDTYPE_WORKGROUP));
    AddLimitedNumber(L"Corvale", L"HostInfoTimeOut", 1000, 1, 9999);
    AddBool(L"", L"__NEEDS_SEARCH", true);
    _add(L"", L"ListViewOrder", std::make_unique<SelOrderParameterList>());
    AddBool(L"", L"__IS_DISP_CHANGED", false);
    AddBool(L"", L"__IS_DISP_OVERWRITING", false);
    AddBool(L"", L"__IS_DISP_ADDING", false);
    AddBool(L"", L"__IS_DISP_DELETING", false);
    AddBool(L"", L"__IS_DISP_TEMP", false);
    _add(L"FindWkgrpFunc", L"WindowsSearch",
         std::make_unique<ItemParameter<::FindWkgrp_Func, int>>(L"WindowsSearch", L"FindWkgrpFunc", FINDWKGRP_WSD));
    AddBoolFromInt(L"WindowsSearch", L"EnumNtwkDeviceName", 1);
    AddLimitedNumber(L"WindowsSearch", L"WSDTimeout", 60, 1, 999);
    AddBool(L"WindowsSearch", L"NoCacheNtwkDevice", false);
    _add(L"GROUP", L"WindowsSearch", std::make_unique<TextParameter>(L"WindowsSearch", L"GROUP", L"", 1024));
    _add(L"IPTYPE", L"IpSearch", std::make_unique<ItemParameter<::IpType, int>>(L"IpSearch", L"IPTYPE", IPTYPE_IPV4));
    AddLimitedNumber(L"IpSearch", L"PingTimeOut", 100, 1, 9999);
    AddLimitedNumber(L"IpSearch", L"PingInterval", 1, 0, 9999);
    AddLimitedNumber(L"IpSearch", L"PingTTL", 8, 1, 255);
    AddBoolFromInt(L"IpSearch", L"Pings", 1);
    AddBoolFromInt(L"IpSearch", L"DNS", 1);
    AddBoolFromInt(L"IpSearch", L"Arp", 0);
    AddBool(L"IpSearch", L"EchoRequest", false);
    AddBool(L"IpSearch", L"EchoReply", false);
    _add(L"RngeIpv4_", L"SearchRange", std::make_unique<SelIPScopeParameterListT<AF_INET>>());
    _add(L"RngeIpv6_", L"SearchRange", std::make_unique<SelIPScopeParameterListT<AF_INET6>>());
    AddBool(L"", L"__IS_SCOPE_CHANGING", false);
    _add(L"ToAddress", L"RouteSearch", std::make_unique<SelPingTargetParameter>(L"RouteSearch", L"ToAddress", L""));
    AddLimitedNumber(L"RouteSearch", L"TracertTimeOut", 4000, 1, 9999);
    AddLimitedNumber(L"RouteSearch", L"TracertTTL", 30, 1, 255);
    AddBoolFromInt(L"RouteSearch", L"TracertDNS", 1);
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
