#include "settings/SectionBase.h"

#include <algorithm>
#include <climits>
#include <regex>

bool SectionBase::HasDefault(const std::wstring&) const { return true; }

bool SectionBase::IsFixedKey(const std::wstring& key) const {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

const DummySection& DummySection::Instance() {
    static DummySection instance;
    return instance;
}

namespace SECTION {

namespace {
RangeCheck Between(int low, int high) {
    return [low, high](int n) { return low <= n && n <= high; };
}
std::function<std::wstring(const std::wstring&)> Text(const wchar_t* text) {
    std::wstring copy = text;
    return [copy](const std::wstring&) { return copy; };
}
}  // namespace

const std::map<std::wstring, std::pair<std::wstring, int>>& SectionKeyDefaults() {
    static const std::map<std::wstring, std::pair<std::wstring, int>> table = {
        {L"FindType", {L"Corvale", 0}},
        {L"FindWkgrpFunc", {L"WindowsSearch", 1}},
        {L"IPTYPE", {L"IpSearch", 0}},
        {L"PingTimeOut", {L"IpSearch", 100}},
        {L"PingTTL", {L"IpSearch", 8}},
        {L"PingInterval", {L"IpSearch", 1}},
        {L"Pings", {L"IpSearch", 1}},
        {L"Arp", {L"IpSearch", 0}},
        {L"DNS", {L"IpSearch", 1}},
        {L"TracertTimeOut", {L"RouteSearch", 4000}},
        {L"TracertTTL", {L"RouteSearch", 30}},
        {L"TracertDNS", {L"RouteSearch", 1}},
        {L"EnumNtwkDeviceName", {L"WindowsSearch", 1}},
        {L"ThreadMax", {L"Corvale", 256}},
        {L"LineMax", {L"Corvale", 30}},
        {L"HostInfoTimeOut", {L"Corvale", 1000}},
        {L"NoCacheNtwkDevice", {L"WindowsSearch", 0}},
        {L"WSDTimeout", {L"WindowsSearch", 60}},
        {L"IconSize", {L"Corvale", 0}},
    };
    return table;
}

bool FindKeyDefault(const std::wstring& key, std::wstring& text) {
    const auto& table = SectionKeyDefaults();
    auto it = table.find(key);
    if (it == table.end()) return false;
    text = std::to_wstring(it->second.second);
    return true;
}

const RangeTable& CorvaleRangeChecks() {
    static const RangeTable table = {
        {L"FindType", Between(0, 2)},          {L"HostInfoTimeOut", Between(1, 9999)},
        {L"ForwardLookupTimeout", Between(1, 9999)}, {L"ReverseLookupTimeout", Between(1, 9999)},
        {L"CompareKey", Between(0, 4)},        {L"ThreadMax", Between(10, 1024)},
        {L"LineMax", Between(1, 256)},         {L"NbtstatMultipleMax", Between(0, 999)},
        {L"OsCheckNone", Between(0, 1)},       {L"AddResult", Between(0, 1)},
        {L"OverwriteResult", Between(0, 1)},   {L"IconSize", Between(0, 2)},
    };
    return table;
}

const RangeTable& IpSearchRangeChecks() {
    static const RangeTable table = {
        {L"IPTYPE", Between(0, 1)},      {L"PingTimeOut", Between(1, 9999)}, {L"PingInterval", Between(0, 9999)},
        {L"PingTTL", Between(1, 255)},   {L"Pings", Between(0, 1)},          {L"Arp", Between(0, 1)},
        {L"DNS", Between(0, 1)},         {L"EchoRequest", Between(0, 1)},    {L"EchoReply", Between(0, 1)},
    };
    return table;
}

const RangeTable& RouteSearchRangeChecks() {
    static const RangeTable table = {
        {L"TracertTimeOut", Between(1, 9999)},
        {L"TracertTTL", Between(1, 255)},
        {L"TracertDNS", Between(0, 1)},
    };
    return table;
}

const RangeTable& PortScanRangeChecks() {
    static const RangeTable table = {
        {L"TimeOut", Between(1, 3000)}, {L"Thread", Between(1, 1000)}, {L"Interval", Between(1, 1000)},
        {L"TCP", Between(0, 1)},        {L"UDP", Between(0, 1)},       {L"Disp", Between(0, 1)},
        {L"PortType", Between(0, 1)},   {L"Resolve2", Between(0, 1)},
    };
    return table;
}

const DefaultTextTable& CorvaleDefaultTexts() {
    static const DefaultTextTable table = {
        {L"ForwardLookupTimeout", Text(L"1000")}, {L"ReverseLookupTimeout", Text(L"3000")},
        {L"CompareKey", Text(L"0")},              {L"NbtstatMultipleMax", Text(L"0")},
        {L"OsCheckNone", Text(L"0")},             {L"IconSize", Text(L"0")},
        // The search configuration's defaults: an empty one would fail the
        // key's own check and make every repair rewrite the line.
        {L"AddResult", Text(L"0")},               {L"OverwriteResult", Text(L"1")},
    };
    return table;
}

const DefaultTextTable& PortScanDefaultTexts() {
    static const DefaultTextTable table = {
        {L"IPAddress", Text(L"")}, {L"PortRange", Text(L"")}, {L"TimeOut", Text(L"1000")},
        {L"Thread", Text(L"100")}, {L"Interval", Text(L"10")}, {L"TCP", Text(L"1")},
        {L"UDP", Text(L"0")},      {L"Disp", Text(L"1")},      {L"PortType", Text(L"1")},
        {L"Resolve2", Text(L"0")}, {L"HostFile", Text(L"")},
    };
    return table;
}

bool FullMatch(const std::wstring& text, const std::wregex& pattern) { return std::regex_match(text, pattern); }

bool IsDigits(const std::wstring& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

bool CheckedToInt(const std::wstring& digits, int& value) {
    long long n = 0;
    for (wchar_t c : digits) {
        n = n * 10 + (c - L'0');
        if (n > INT_MAX) return false;
    }
    value = static_cast<int>(n);
    return true;
}

int SaturatingToInt(const std::wstring& digits) {
    int value = 0;
    return CheckedToInt(digits, value) ? value : INT_MAX;
}

bool IsValidNumber(const RangeTable& table, const std::wstring& key, const std::wstring& value) {
    if (!IsDigits(value)) return false;
    int n = 0;
    if (!CheckedToInt(value, n)) return false;
    auto it = table.find(key);
    return it != table.end() && it->second(n);
}

}  // namespace SECTION
