#include "settings/SettingKeys.h"

#include "settings/PasswordCipher.h"
#include "settings/SectionBase.h"

namespace SETTINGKEY {

// Browser and Editor default to the programs associated with "http" and
// ".txt", which the section asks for when it is asked.
const std::vector<Row>& Rows() {
    using K = Kind;
    static const std::vector<Row> rows = {
        // section Corvale
        {FindType, K::Choice, 0, 2, L"0", true, 0},
        {ThreadMax, K::Number, 10, 1024, L"256", true, 256},
        {LineMax, K::Number, 1, 256, L"30", true, 30},
        {NbtstatMultipleMax, K::Number, 0, 999, L"0", false, 0},
        {HostInfoTimeOut, K::Number, 1, 9999, L"1000", true, 1000},
        {ForwardLookupTimeout, K::Number, 1, 9999, L"1000", false, 0},
        {ReverseLookupTimeout, K::Number, 1, 9999, L"3000", false, 0},
        {{L"Corvale", L"CompareKey"}, K::Number, 0, 4, L"0", false, 0},
        {Browser, K::Text, 0, 0, nullptr, false, 0},
        {Editor, K::Text, 0, 0, nullptr, false, 0},
        {OsCheckNone, K::Flag, 0, 1, L"0", false, 0},
        {AddResult, K::Flag, 0, 1, L"0", true, 0},
        {OverwriteResult, K::Flag, 0, 1, L"1", true, 1},
        {IconSize, K::Number, 0, 2, L"0", false, 0},
        {MacListUrl, K::Text, 0, 0, L"https://standards-oui.ieee.org/oui/oui.csv", false, 0},
        // section Account: the key text the password is enciphered with
        // defaults to the program's own.
        {AccountType, K::Flag, 0, 1, L"0", false, 0},
        {UserName, K::Text, 0, 0, L"", false, 0},
        {PassWord, K::Text, 0, 0, L"", false, 0},
        {PassWordKey, K::Text, 0, 0, SYSTEM::kDefaultPasswordKey, false, 0},
        // section WindowsSearch
        {FindWkgrpFunc, K::Choice, 1, 2, L"1", true, 1},
        {GROUP, K::Text, 0, 1024, L"", true, 0},
        {EnumNtwkDeviceName, K::Flag, 0, 1, L"1", true, 1},
        {NoCacheNtwkDevice, K::Flag, 0, 1, L"0", true, 0},
        {WSDTimeout, K::Number, 1, 999, L"60", true, 60},
        // section IpSearch
        {IPTYPE, K::Choice, 0, 1, L"0", true, 0},
        {PingTimeOut, K::Number, 1, 9999, L"100", true, 100},
        {PingTTL, K::Number, 1, 255, L"8", true, 8},
        {PingInterval, K::Number, 0, 9999, L"1", true, 1},
        {Arp, K::Flag, 0, 1, L"0", true, 0},
        {DNS, K::Flag, 0, 1, L"1", true, 1},
        {Pings, K::Flag, 0, 1, L"1", true, 1},
        {EchoRequest, K::Flag, 0, 1, L"0", true, 0},
        {EchoReply, K::Flag, 0, 1, L"0", true, 0},
        // section RouteSearch
        {ToAddress, K::Target, 0, 63, L"", true, 0},
        {TracertTimeOut, K::Number, 1, 9999, L"4000", true, 4000},
        {TracertTTL, K::Number, 1, 255, L"30", true, 30},
        {TracertDNS, K::Flag, 0, 1, L"1", true, 1},
        // section PortScan
        {{L"PortScan", L"IPAddress"}, K::Text, 0, 0, L"", false, 0},
        {{L"PortScan", L"PortRange"}, K::Text, 0, 0, L"", false, 0},
        {{L"PortScan", L"TimeOut"}, K::Number, 1, 3000, L"1000", false, 0},
        {{L"PortScan", L"Thread"}, K::Number, 1, 1000, L"100", false, 0},
        {{L"PortScan", L"Interval"}, K::Number, 1, 1000, L"10", false, 0},
        {{L"PortScan", L"TCP"}, K::Flag, 0, 1, L"1", false, 0},
        {{L"PortScan", L"UDP"}, K::Flag, 0, 1, L"0", false, 0},
        {{L"PortScan", L"Disp"}, K::Flag, 0, 1, L"1", false, 0},
        {{L"PortScan", L"PortType"}, K::Flag, 0, 1, L"1", false, 0},
        {{L"PortScan", L"Resolve2"}, K::Flag, 0, 1, L"0", false, 0},
        {{L"PortScan", L"HostFile"}, K::Text, 0, 0, L"", false, 0},
    };
    return rows;
}

const Row* Find(const std::wstring& section, const std::wstring& key) {
    for (const auto& row : Rows())
        if (section == row.name.section && key == row.name.key) return &row;
    return nullptr;
}

std::vector<std::wstring> KeysOf(const std::wstring& section) {
    std::vector<std::wstring> keys;
    for (const auto& row : Rows())
        if (section == row.name.section) keys.emplace_back(row.name.key);
    return keys;
}

bool IsValidNumber(const std::wstring& section, const std::wstring& key, const std::wstring& value) {
    const Row* row = Find(section, key);
    if (!row || row->kind == Kind::Text || row->kind == Kind::Target) return false;
    int n = 0;
    if (!SECTION::IsDigits(value) || !SECTION::CheckedToInt(value, n)) return false;
    return row->low <= n && n <= row->high;
}

std::wstring FileDefault(const std::wstring& section, const std::wstring& key) {
    const Row* row = Find(section, key);
    return row && row->fileDefault ? row->fileDefault : L"";
}

std::wstring FileDefault(const Name& name) { return FileDefault(name.section, name.key); }

int NumberDefault(const Name& name) {
    int n = 0;
    std::wstring text = FileDefault(name);
    return SECTION::IsDigits(text) && SECTION::CheckedToInt(text, n) ? n : 0;
}

}  // namespace SETTINGKEY
