#include "ConstantTables.h"

namespace TABLE {

const char* const kEmptyObjectText = "{}";

const std::vector<unsigned short>& DefaultPorts() {
    static const std::vector<unsigned short> ports{135, 445, 139};
    return ports;
}

const std::vector<WmiQuery>& WmiQueries() {
    static const std::vector<WmiQuery> queries{
        {L"Select * from Win32_ComputerSystem", {L"Name", L"Manufacturer", L"Model", L"SystemType", L"TotalPhysicalMemory"}},
        {L"Select * from Win32_OperatingSystem", {L"FreePhysicalMemory", L"TotalVirtualMemorySize", L"SizeStoredInPagingFiles"}},
        {L"Select * from Win32_Processor", {L"Name"}},
        {L"Select * from Win32_BIOS", {L"Manufacturer", L"SMBIOSBIOSVersion", L"ReleaseDate"}},
    };
    return queries;
}

const std::map<int, std::wstring>& ConfirmationTexts() {
    static const std::map<int, std::wstring> texts{
        {19340, L"キャンセルします。よろしいですか？"},
        {2, L"キャンセルします。よろしいですか？"},
        {19330, L"ポートスキャンを開始します。\nよろしいですか？"},
        {19040, L"選択したホストを調査対象から削除します。\nよろしいですか？"},
        {19360, L"選択中のポート番号を全て解除します。\nよろしいですか？"},
    };
    return texts;
}

const std::map<int, std::pair<std::wstring, std::wstring>>& PacketFilterKeys() {
    static const std::map<int, std::pair<std::wstring, std::wstring>> keys{
        {0, {L"送信元アドレス", L"srcip"}}, {1, {L"送信先アドレス", L"dstip"}}, {2, {L"送信元ポート", L"srcport"}},
        {3, {L"送信先ポート", L"dstport"}}, {4, {L"パケット長", L"len"}},
    };
    return keys;
}

const std::map<int, std::pair<std::wstring, std::wstring>>& PacketFilterActions() {
    static const std::map<int, std::pair<std::wstring, std::wstring>> actions{{0, {L"対象", L"0"}}, {1, {L"除外", L"1"}}};
    return actions;
}

const std::map<int, std::wstring>& ProtocolNames() {
    static const std::map<int, std::wstring> names{
        {0, L"HOPOPT"}, {1, L"ICMP"},      {2, L"IGMP"},      {3, L"GGP"},     {4, L"IPv4"},     {5, L"ST"},
        {6, L"TCP"},    {7, L"CBT"},       {8, L"EGP"},       {9, L"IGP"},     {12, L"PUP"},     {17, L"UDP"},
        {20, L"HMP"},   {22, L"XNS_IDP"},  {27, L"RDP"},      {41, L"IPv6"},   {43, L"ROUTING"}, {44, L"FRAGMENT"},
        {50, L"ESP"},   {51, L"AH"},       {58, L"ICMPv6"},   {59, L"NONE"},   {60, L"DSTOPTS"}, {66, L"RVD"},
        {77, L"ND"},    {78, L"WB_MON"},   {103, L"PIM"},     {113, L"PGM"},   {115, L"L2TP"},   {132, L"SCTP"},
        {-1, L"その他"},
    };
    return names;
}

const std::wstring& ProtocolName(int protocol) {
    const auto& names = ProtocolNames();
    auto it = names.find(protocol);
    return it != names.end() ? it->second : names.at(-1);
}

const std::map<int, std::pair<std::wstring, int>>& CaptureFilterPrefixes() {
    static const std::map<int, std::pair<std::wstring, int>> prefixes{
        {0, {L"Mon_Filter_4_", 50}}, {1, {L"Mon_Filter_6_winsock_", 10}}, {2, {L"Mon_Filter_6_ndis_", 50}}};
    return prefixes;
}

const std::vector<std::wstring>& EmptyTextRow() {
    static const std::vector<std::wstring> row(7);
    return row;
}

const std::vector<std::string>& ResultColumnKeys() {
    static const std::vector<std::string> keys{"IPV4", "NET",     "IPV6", "MAC",    "MAKER",  "USER",
                                               "OS",   "IE",      "DC",   "MSTBROWS", "VIRTUAL", "ICMP",
                                               "DOMAIN", "HTYPE", "COMMENT", "DATE"};
    return keys;
}

const std::vector<std::string>& ResultListFixedKeys() {
    static const std::vector<std::string> keys{"NO", "IP", "NET", "TIME", "", "IPV4", "IPV6"};
    return keys;
}

const std::set<int>& IntegerSetA() {
    static const std::set<int> s{0, 1, 2};
    return s;
}
const std::set<int>& IntegerSetB() {
    static const std::set<int> s{1, 2};
    return s;
}
const std::set<int>& IntegerSetC() {
    static const std::set<int> s{0, 1};
    return s;
}

void Initialise() {
    DefaultPorts();
    WmiQueries();
    ConfirmationTexts();
    PacketFilterKeys();
    PacketFilterActions();
    ProtocolNames();
    CaptureFilterPrefixes();
    EmptyTextRow();
    ResultColumnKeys();
    ResultListFixedKeys();
    IntegerSetA();
    IntegerSetB();
    IntegerSetC();
}

}  // namespace TABLE
