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
    if (key == SETTINGKEY::MacListUrl.key) return IsDownloadUrl(value);
    return SETTINGKEY::IsValidNumber(name, key, value);
}

bool CorvaleSection::IsDownloadUrl(const std::wstring& value) {
    constexpr size_t kMaxUrl = 2048;
    if (value.size() > kMaxUrl) return false;
    size_t rest = 0;
    for (const wchar_t* scheme : {L"http://", L"https://"}) {
        const size_t n = wcslen(scheme);
        if (value.size() > n && _wcsnicmp(value.c_str(), scheme, n) == 0) rest = n;
    }
    if (rest == 0) return false;
    for (wchar_t c : value)
        if (c <= L' ' || c == 0x7f || c == L'"' || c == L'<' || c == L'>' || c == L'\\') return false;
    // The host: up to the port, the path, the query or the fragment; an
    // IPv6 address in brackets.
    size_t hostEnd = rest;
    if (value[rest] == L'[') {
        hostEnd = value.find(L']', rest);
        if (hostEnd == std::wstring::npos) return false;
    }
    const size_t end = value.find_first_of(L":/?#", hostEnd);
    const std::wstring host = value.substr(rest, end == std::wstring::npos ? std::wstring::npos : end - rest);
    if (host.empty() || host.find(L'@') != std::wstring::npos) return false;
    if (end != std::wstring::npos && value[end] == L':') {
        const size_t portEnd = value.find_first_of(L"/?#", end + 1);
        const std::wstring port =
            value.substr(end + 1, portEnd == std::wstring::npos ? std::wstring::npos : portEnd - end - 1);
        if (port.empty() || port.size() > 5 || port.find_first_not_of(L"0123456789") != std::wstring::npos ||
            std::stoi(port) < 1 || std::stoi(port) > 65535)
            return false;
    }
    return true;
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
