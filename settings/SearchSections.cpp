#include "settings/SearchSections.h"

#include <windows.h>
#include <shlwapi.h>

#include "foundation/ShellUtil.h"
#include "net/ValueValidator.h"
#include "net/HostNameCheck.h"
#include "net/IPAddrConverter.h"
#include "settings/SettingKeys.h"

// Keys, ranges and default texts of these sections are rows of the key
// table (settings/SettingKeys.cpp); the classes add the checks of the text
// keys and the defaults worked out at run time.

CorvaleSection::CorvaleSection() {
    name = L"Corvale";
    keys = SETTINGKEY::KeysOf(name);
}

bool CorvaleSection::IsValid(const std::wstring& key, const std::wstring& value) const {
    if (key == L"Browser" || key == L"Editor") return VALID::ValueValidator::IsFileName(value.c_str());
    return SETTINGKEY::IsValidNumber(name, key, value);
}

std::wstring CorvaleSection::GetDefault(const std::wstring& key) const {
    if (key == L"Browser") return SYSTEM::GetAssocProgram(L"http");
    if (key == L"Editor") return SYSTEM::GetAssocProgram(L".txt");
    return SETTINGKEY::FileDefault(name, key);
}

WindowsSearchSection::WindowsSearchSection() {
    name = L"WindowsSearch";
    keys = SETTINGKEY::KeysOf(name);
}

bool WindowsSearchSection::IsValid(const std::wstring& key, const std::wstring& value) const {
    if (key == L"GROUP") return true;
    return SETTINGKEY::IsValidNumber(name, key, value);
}

std::wstring WindowsSearchSection::GetDefault(const std::wstring& key) const {
    return SETTINGKEY::FileDefault(name, key);
}

IpSearchSection::IpSearchSection() {
    name = L"IpSearch";
    keys = SETTINGKEY::KeysOf(name);
}

bool IpSearchSection::IsValid(const std::wstring& key, const std::wstring& value) const {
    return SETTINGKEY::IsValidNumber(name, key, value);
}

std::wstring IpSearchSection::GetDefault(const std::wstring& key) const { return SETTINGKEY::FileDefault(name, key); }

RouteSearchSection::RouteSearchSection() {
    name = L"RouteSearch";
    keys = SETTINGKEY::KeysOf(name);
}

bool RouteSearchSection::IsValid(const std::wstring& key, const std::wstring& value) const {
    if (value.empty()) return true;
    if (key == L"ToAddress") {
        if (IP::IPAddr(value, IP::PAD_NONE).IsValid()) return true;
        return IP::IsValidHostName(value);
    }
    return SETTINGKEY::IsValidNumber(name, key, value);
}

std::wstring RouteSearchSection::GetDefault(const std::wstring& key) const {
    return SETTINGKEY::FileDefault(name, key);
}
