#pragma once
// One complete search configuration: one parameter per setting, keyed by
// (key, section), built with every default or from a value tree. Run-time
// flags (section "") tell the main window what a settings page changed.
// Configurations pass between windows as value trees.

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "settings/Parameter.h"
#include "settings/SelIPScopeParameterList.h"
#include "settings/SelOrderParameterList.h"
#include "settings/TextParameter.h"

using BoolParameter = ItemParameter<bool, int>;
using IntParameter = LimitedNumericParameter<int>;

class SelConf {
public:
    SelConf();
    // The defaults, then every parameter loaded from the tree (when given).
    explicit SelConf(const std::shared_ptr<ObjectVar>& tree);
    virtual ~SelConf() = default;
    SelConf(const SelConf&) = delete;
    SelConf& operator=(const SelConf&) = delete;

    // Every parameter valid.
    virtual bool IsValid() const;
    // Every parameter into the tree; flags land under the member "".
    void Save(const std::shared_ptr<ObjectVar>& tree) const;

    // The parameter under exactly (key, section) as T, or null.
    template <typename T>
    T* Get(const std::wstring& key, const std::wstring& section) const {
        auto it = parameters.find({key, section});
        return it == parameters.end() ? nullptr : dynamic_cast<T*>(it->second.get());
    }

    BoolParameter* AddResult() const { return Get<BoolParameter>(L"AddResult", L"Corvale"); }
    BoolParameter* OverwriteResult() const { return Get<BoolParameter>(L"OverwriteResult", L"Corvale"); }
    IntParameter* ThreadMax() const { return Get<IntParameter>(L"ThreadMax", L"Corvale"); }
    IntParameter* LineMax() const { return Get<IntParameter>(L"LineMax", L"Corvale"); }
    ItemParameter<::FindType, int>* FindType() const {
        return Get<ItemParameter<::FindType, int>>(L"FindType", L"Corvale");
    }
    BoolParameter* NeedsSearch() const { return Get<BoolParameter>(L"__NEEDS_SEARCH", L""); }
    SelOrderParameterList* ListViewOrder() const { return Get<SelOrderParameterList>(L"", L"ListViewOrder"); }
    BoolParameter* IsDispChanged() const { return Get<BoolParameter>(L"__IS_DISP_CHANGED", L""); }
    BoolParameter* IsDispOverwriting() const { return Get<BoolParameter>(L"__IS_DISP_OVERWRITING", L""); }
    BoolParameter* IsDispAdding() const { return Get<BoolParameter>(L"__IS_DISP_ADDING", L""); }
    BoolParameter* IsDispDeleting() const { return Get<BoolParameter>(L"__IS_DISP_DELETING", L""); }
    BoolParameter* IsDispTemp() const { return Get<BoolParameter>(L"__IS_DISP_TEMP", L""); }
    ItemParameter<::FindWkgrp_Func, int>* FindWkgrpFunc() const {
        return Get<ItemParameter<::FindWkgrp_Func, int>>(L"FindWkgrpFunc", L"WindowsSearch");
    }
    BoolParameter* EnumNtwkDeviceName() const { return Get<BoolParameter>(L"EnumNtwkDeviceName", L"WindowsSearch"); }
    IntParameter* WSDTimeout() const { return Get<IntParameter>(L"WSDTimeout", L"WindowsSearch"); }
    BoolParameter* NoCacheNtwkDevice() const { return Get<BoolParameter>(L"NoCacheNtwkDevice", L"WindowsSearch"); }
    TextParameter* GROUP() const { return Get<TextParameter>(L"GROUP", L"WindowsSearch"); }
    ItemParameter<::IpType, int>* IPTYPE() const { return Get<ItemParameter<::IpType, int>>(L"IPTYPE", L"IpSearch"); }
    IntParameter* PingTimeOut() const { return Get<IntParameter>(L"PingTimeOut", L"IpSearch"); }
    IntParameter* PingInterval() const { return Get<IntParameter>(L"PingInterval", L"IpSearch"); }
    IntParameter* PingTTL() const { return Get<IntParameter>(L"PingTTL", L"IpSearch"); }
    BoolParameter* Pings() const { return Get<BoolParameter>(L"Pings", L"IpSearch"); }
    BoolParameter* DNS() const { return Get<BoolParameter>(L"DNS", L"IpSearch"); }
    BoolParameter* Arp() const { return Get<BoolParameter>(L"Arp", L"IpSearch"); }
    // 0 the IPv4 list, 1 the IPv6 list, otherwise null.
    SelIPScopeParameterList* SearchRange(::IpType type) const;
    BoolParameter* IsScopeChanging() const { return Get<BoolParameter>(L"__IS_SCOPE_CHANGING", L""); }
    SelPingTargetParameter* ToAddress() const { return Get<SelPingTargetParameter>(L"ToAddress", L"RouteSearch"); }
    IntParameter* TracertTimeOut() const { return Get<IntParameter>(L"TracertTimeOut", L"RouteSearch"); }
    IntParameter* TracertTTL() const { return Get<IntParameter>(L"TracertTTL", L"RouteSearch"); }
    BoolParameter* TracertDNS() const { return Get<BoolParameter>(L"TracertDNS", L"RouteSearch"); }

protected:
    void AddBoolFromInt(const std::wstring& section, const std::wstring& key, int value);
    void AddBool(const std::wstring& section, const std::wstring& key, bool value);
    void AddLimitedNumber(const std::wstring& section, const std::wstring& key, int value, int min, int max);

private:
    void _add(const std::wstring& key, const std::wstring& section, std::unique_ptr<Parameter> p);

    std::map<std::pair<std::wstring, std::wstring>, std::unique_ptr<Parameter>> parameters;
};

// The default text of (section, key) in a default configuration; "" when
// it has no such parameter. The default-text function of SaveObjectVarToIni.
std::wstring GetSelConfDefaultText(const std::wstring& section, const std::wstring& key);
