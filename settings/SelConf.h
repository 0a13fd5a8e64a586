#pragma once
// One complete search configuration: one parameter per setting, keyed by
// (key, section), built with every default or from a value tree. The
// parameters of settings-file keys are the configured rows of the key table
// (settings/SettingKeys.h). Run-time flags (section "") tell the main window
// what a settings page changed. Configurations pass between windows as
// value trees.

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "settings/Parameter.h"
#include "settings/SelIPScopeParameterList.h"
#include "settings/SelOrderParameterList.h"
#include "settings/SettingKeys.h"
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
    template <typename T>
    T* Get(const SETTINGKEY::Name& name) const {
        return Get<T>(name.key, name.section);
    }

    BoolParameter* AddResult() const { return Get<BoolParameter>(SETTINGKEY::AddResult); }
    BoolParameter* OverwriteResult() const { return Get<BoolParameter>(SETTINGKEY::OverwriteResult); }
    IntParameter* ThreadMax() const { return Get<IntParameter>(SETTINGKEY::ThreadMax); }
    IntParameter* LineMax() const { return Get<IntParameter>(SETTINGKEY::LineMax); }
    ItemParameter<::FindType, int>* FindType() const {
        return Get<ItemParameter<::FindType, int>>(SETTINGKEY::FindType);
    }
    BoolParameter* NeedsSearch() const { return Get<BoolParameter>(L"__NEEDS_SEARCH", L""); }
    SelOrderParameterList* ListViewOrder() const { return Get<SelOrderParameterList>(L"", L"ListViewOrder"); }
    BoolParameter* IsDispChanged() const { return Get<BoolParameter>(L"__IS_DISP_CHANGED", L""); }
    BoolParameter* IsDispOverwriting() const { return Get<BoolParameter>(L"__IS_DISP_OVERWRITING", L""); }
    BoolParameter* IsDispAdding() const { return Get<BoolParameter>(L"__IS_DISP_ADDING", L""); }
    BoolParameter* IsDispDeleting() const { return Get<BoolParameter>(L"__IS_DISP_DELETING", L""); }
    BoolParameter* IsDispTemp() const { return Get<BoolParameter>(L"__IS_DISP_TEMP", L""); }
    ItemParameter<::FindWkgrp_Func, int>* FindWkgrpFunc() const {
        return Get<ItemParameter<::FindWkgrp_Func, int>>(SETTINGKEY::FindWkgrpFunc);
    }
    BoolParameter* EnumNtwkDeviceName() const { return Get<BoolParameter>(SETTINGKEY::EnumNtwkDeviceName); }
    IntParameter* WSDTimeout() const { return Get<IntParameter>(SETTINGKEY::WSDTimeout); }
    BoolParameter* NoCacheNtwkDevice() const { return Get<BoolParameter>(SETTINGKEY::NoCacheNtwkDevice); }
    TextParameter* GROUP() const { return Get<TextParameter>(SETTINGKEY::GROUP); }
    ItemParameter<::IpType, int>* IPTYPE() const { return Get<ItemParameter<::IpType, int>>(SETTINGKEY::IPTYPE); }
    IntParameter* PingTimeOut() const { return Get<IntParameter>(SETTINGKEY::PingTimeOut); }
    IntParameter* PingInterval() const { return Get<IntParameter>(SETTINGKEY::PingInterval); }
    IntParameter* PingTTL() const { return Get<IntParameter>(SETTINGKEY::PingTTL); }
    BoolParameter* Pings() const { return Get<BoolParameter>(SETTINGKEY::Pings); }
    BoolParameter* DNS() const { return Get<BoolParameter>(SETTINGKEY::DNS); }
    BoolParameter* Arp() const { return Get<BoolParameter>(SETTINGKEY::Arp); }
    // 0 the IPv4 list, 1 the IPv6 list, otherwise null.
    SelIPScopeParameterList* SearchRange(::IpType type) const;
    BoolParameter* IsScopeChanging() const { return Get<BoolParameter>(L"__IS_SCOPE_CHANGING", L""); }
    SelPingTargetParameter* ToAddress() const { return Get<SelPingTargetParameter>(SETTINGKEY::ToAddress); }
    IntParameter* TracertTimeOut() const { return Get<IntParameter>(SETTINGKEY::TracertTimeOut); }
    IntParameter* TracertTTL() const { return Get<IntParameter>(SETTINGKEY::TracertTTL); }
    BoolParameter* TracertDNS() const { return Get<BoolParameter>(SETTINGKEY::TracertDNS); }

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
