#pragma once
// Every key of the general, account, search and port scan sections of the
// settings file, described once: its kind, its range, the default text the repair
// writes and, for the keys the search configuration carries, the
// configuration's default. The section checks and the search
// configuration's parameters are both built from this table.

#include <string>
#include <vector>

namespace SETTINGKEY {

enum class Kind {
    Number,  // decimal digits within [low, high]; a limited number in the configuration
    Flag,    // decimal digits within [low, high] (0 or 1); a boolean in the configuration
    Choice,  // decimal digits within [low, high]; an enumeration in the configuration
    Text,    // the section's own check; a text of at most `high` characters in the configuration
    Target,  // an IP address or a host name (empty allowed in the file)
};

// A key of a section; the names code uses to reach a parameter.
struct Name {
    const wchar_t* section;
    const wchar_t* key;
};

struct Row {
    Name name;
    Kind kind;
    int low;
    int high;
    // The default text of the section (what the repair writes); null when
    // the section works it out at run time.
    const wchar_t* fileDefault;
    // Whether the search configuration has a parameter for the key, and
    // its default (numbers, flags and choices; texts start empty).
    bool configured;
    int confDefault;
};

// The rows, each section's keys in the section's order.
const std::vector<Row>& Rows();
// The row of exactly (section, key), or null.
const Row* Find(const std::wstring& section, const std::wstring& key);
// The keys of a section in order.
std::vector<std::wstring> KeysOf(const std::wstring& section);
// The numeric check of a Number, Flag or Choice row: plain decimal digits,
// a 32-bit number and within the row's range. False for any other key.
bool IsValidNumber(const std::wstring& section, const std::wstring& key, const std::wstring& value);
// The row's default text; "" for a key without a row or without a fixed default.
std::wstring FileDefault(const std::wstring& section, const std::wstring& key);
std::wstring FileDefault(const Name& name);
// The row's default text as a number, for reads of a Number, Flag or Choice
// key straight from the file; 0 for a key without a row or a fixed default.
int NumberDefault(const Name& name);

// The keys the search configuration reaches by accessor.
inline constexpr Name AddResult{L"Corvale", L"AddResult"};
inline constexpr Name OverwriteResult{L"Corvale", L"OverwriteResult"};
inline constexpr Name ThreadMax{L"Corvale", L"ThreadMax"};
inline constexpr Name LineMax{L"Corvale", L"LineMax"};
inline constexpr Name CompareKey{L"Corvale", L"CompareKey"};
inline constexpr Name FindType{L"Corvale", L"FindType"};
inline constexpr Name HostInfoTimeOut{L"Corvale", L"HostInfoTimeOut"};
inline constexpr Name FindWkgrpFunc{L"WindowsSearch", L"FindWkgrpFunc"};
inline constexpr Name GROUP{L"WindowsSearch", L"GROUP"};
inline constexpr Name EnumNtwkDeviceName{L"WindowsSearch", L"EnumNtwkDeviceName"};
inline constexpr Name NoCacheNtwkDevice{L"WindowsSearch", L"NoCacheNtwkDevice"};
inline constexpr Name WSDTimeout{L"WindowsSearch", L"WSDTimeout"};
inline constexpr Name IPTYPE{L"IpSearch", L"IPTYPE"};
inline constexpr Name PingTimeOut{L"IpSearch", L"PingTimeOut"};
inline constexpr Name PingTTL{L"IpSearch", L"PingTTL"};
inline constexpr Name PingInterval{L"IpSearch", L"PingInterval"};
inline constexpr Name Arp{L"IpSearch", L"Arp"};
inline constexpr Name DNS{L"IpSearch", L"DNS"};
inline constexpr Name Pings{L"IpSearch", L"Pings"};
inline constexpr Name EchoRequest{L"IpSearch", L"EchoRequest"};
inline constexpr Name EchoReply{L"IpSearch", L"EchoReply"};
inline constexpr Name ToAddress{L"RouteSearch", L"ToAddress"};
inline constexpr Name TracertTimeOut{L"RouteSearch", L"TracertTimeOut"};
inline constexpr Name TracertTTL{L"RouteSearch", L"TracertTTL"};
inline constexpr Name TracertDNS{L"RouteSearch", L"TracertDNS"};

// The keys code reads straight from the file.
inline constexpr Name NbtstatMultipleMax{L"Corvale", L"NbtstatMultipleMax"};
inline constexpr Name ForwardLookupTimeout{L"Corvale", L"ForwardLookupTimeout"};
inline constexpr Name ReverseLookupTimeout{L"Corvale", L"ReverseLookupTimeout"};
inline constexpr Name Browser{L"Corvale", L"Browser"};
inline constexpr Name Editor{L"Corvale", L"Editor"};
inline constexpr Name OsCheckNone{L"Corvale", L"OsCheckNone"};
inline constexpr Name IconSize{L"Corvale", L"IconSize"};
// Where the MAC vendor list update fetches the registry's CSV from.
inline constexpr Name MacListUrl{L"Corvale", L"MacListUrl"};
inline constexpr Name AccountType{L"Account", L"AccountType"};
inline constexpr Name UserName{L"Account", L"UserName"};
inline constexpr Name PassWord{L"Account", L"PassWord"};
inline constexpr Name PassWordKey{L"Account", L"PassWordKey"};

}  // namespace SETTINGKEY
