#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FakeAdapterSource.h"
#include "settings/CaptureSections.h"
#include "settings/DisplayItems.h"
#include "settings/IniSections.h"
#include "settings/SelConf.h"
#include "settings/ValueTree.h"
#include "settings/PasswordCipher.h"
#include "settings/SearchRangeSection.h"
#include "settings/SearchSections.h"
#include "settings/WindowSections.h"

namespace {

struct Case {
    const wchar_t* key;
    const wchar_t* value;
    bool valid;
};

void ExpectCases(const SectionBase& section, const std::vector<Case>& cases) {
    for (const auto& c : cases)
        EXPECT_EQ(section.IsValid(c.key, c.value), c.valid) << section.GetName() << " " << c.key << "=" << c.value;
}

IP::AdapterRecord UsableAdapter(const wchar_t* address, UINT8 prefix, const wchar_t* name) {
    auto a = TESTS::Adapter({address});
    a.unicast[0].prefixLength = prefix;
    a.friendlyName = name;
    a.multicast.push_back(TESTS::Sockaddr(a.unicast[0].addr.si_family == AF_INET ? L"224.0.0.1" : L"ff02::1"));
    a.ipv6IfIndex = 12;
    return a;
}

}  // namespace

TEST(Sections, IntegerValuesArePlainDigitsThatFitInThirtyTwoBits) {
    CorvaleSection corvale;
    IpSearchSection ip;
    WindowsSearchSection windows;
    RouteSearchSection route;
    PortScanSection port;
    for (const wchar_t* bad : {L"", L"-1", L"+5", L" 5", L"5 ", L"1e3", L"99999999999"}) {
        EXPECT_FALSE(corvale.IsValid(L"ThreadMax", bad)) << bad;
        EXPECT_FALSE(ip.IsValid(L"PingTTL", bad)) << bad;
        EXPECT_FALSE(windows.IsValid(L"WSDTimeout", bad)) << bad;
        EXPECT_FALSE(port.IsValid(L"Thread", bad)) << bad;
    }
    EXPECT_FALSE(route.IsValid(L"TracertTTL", L"99999999999"));
    EXPECT_TRUE(corvale.IsValid(L"ThreadMax", L"0010"));  // judged as 10
}

TEST(Sections, SearchSectionRanges) {
    ExpectCases(CorvaleSection(), {{L"ThreadMax", L"9", false},      {L"ThreadMax", L"1025", false},
                                   {L"ThreadMax", L"10", true},      {L"ThreadMax", L"1024", true},
                                   {L"NbtstatMultipleMax", L"0", true}, {L"HostInfoTimeOut", L"0", false},
                                   {L"Browser", L"", true},          {L"Browser", std::wstring(260, L'a').c_str(), false},
                                   {L"AddResult", L"1", true},       {L"AddResult", L"", false},
                                   {L"NoSuchKey", L"1", false}});
    ExpectCases(WindowsSearchSection(), {{L"FindWkgrpFunc", L"0", false},
                                         {L"FindWkgrpFunc", L"3", false},
                                         {L"FindWkgrpFunc", L"2", true},
                                         {L"GROUP", L"", true},
                                         {L"GROUP", L"任意 text,;=", true}});
    ExpectCases(IpSearchSection(), {{L"PingInterval", L"0", true},
                                    {L"PingTimeOut", L"0", false},
                                    {L"PingTTL", L"256", false},
                                    {L"EchoReply", L"1", true}});
    ExpectCases(RouteSearchSection(), {{L"TracertTTL", L"", true},
                                       {L"ToAddress", L"192.168.1.1", true},
                                       {L"ToAddress", L"fe80::1", true},
                                       {L"ToAddress", L"server01", true},
                                       {L"ToAddress", L"a..b", false}});
}

TEST(Sections, DefaultsAndCaseSensitiveKeys) {
    CorvaleSection corvale;
    EXPECT_EQ(corvale.GetName(), L"Corvale");
    EXPECT_EQ(corvale.GetDefault(L"IconSize"), L"0");
    EXPECT_EQ(corvale.GetDefault(L"ThreadMax"), L"256");
    EXPECT_EQ(corvale.GetDefault(L"ReverseLookupTimeout"), L"3000");
    // The defaults of these keys pass their own check, so a repair settles.
    for (const auto& [key, text] : {std::pair{L"AddResult", L"0"}, std::pair{L"OverwriteResult", L"1"}}) {
        EXPECT_EQ(corvale.GetDefault(key), text);
        EXPECT_TRUE(corvale.IsValid(key, corvale.GetDefault(key)));
    }
    EXPECT_TRUE(corvale.IsKey(L"FindType"));
    EXPECT_FALSE(corvale.IsKey(L"findtype"));
    EXPECT_FALSE(corvale.IsKey(L"FINDTYPE"));
    EXPECT_EQ(IpSearchSection().GetDefault(L"EchoRequest"), L"0");
    EXPECT_EQ(RouteSearchSection().GetDefault(L"TracertTimeOut"), L"4000");
    EXPECT_EQ(WindowsSearchSection().GetDefault(L"WSDTimeout"), L"60");

    // Every registered section knows its own name and every key has a default
    // the repair may use, except the numbered capture filters.
    for (const auto& [name, section] : IniSections()) {
        EXPECT_EQ(section->GetName(), name);
        EXPECT_TRUE(section->HasDefault(L"AnyKey") || name == L"Packet");
    }
    EXPECT_EQ(IniSections().size(), 11u);
    EXPECT_EQ(FindIniSection(L"corvale"), nullptr);
}

TEST(Sections, SearchRangeKeysValuesAndAdapterDefaults) {
    auto fake = std::make_shared<TESTS::FakeAdapterSource>();
    TESTS::ScopedAdapterSource scoped(fake);
    {
        SearchRangeSection seeds;  // no usable adapter
        EXPECT_EQ(seeds.GetDefault(L"RngeIpv4_1"), L"0,192.168.0.0/24");
        EXPECT_EQ(seeds.GetDefault(L"RngeIpv6_1"), L"0,fe80::/64");
    }
    fake->adapters = {UsableAdapter(L"10.1.2.3", 8, L"LAN"), UsableAdapter(L"fe80::1234", 64, L"LAN")};
    SearchRangeSection s;
    EXPECT_EQ(s.GetDefault(L"RngeIpv4_5"), L"0,10.1.2.3/8");
    EXPECT_EQ(s.GetDefault(L"RngeIpv4_1"), s.GetDefault(L"RngeIpv4_5"));
    EXPECT_EQ(s.GetDefault(L"RngeIpv6_2"), L"0,fe80::1234/64");
    EXPECT_EQ(s.GetDefault(L"Other"), L"");

    EXPECT_FALSE(s.IsKey(L"RngeIpv4_"));
    EXPECT_FALSE(s.IsKey(L"rngeipv4_1"));
    EXPECT_TRUE(s.IsKey(L"RngeIpv4_12"));
    EXPECT_TRUE(s.IsKey(L"RngeIpv6_007"));
    ExpectCases(s, {{L"RngeIpv6_3", L"1,fe80::1-fe80::ff", true},
                    {L"RngeIpv6_3", L"1,fe80::ff-fe80::1", false},
                    {L"RngeIpv6_3", L"1,fe80::1-fe80::1", false},
                    {L"RngeIpv4_1", L"0,192.168.0.0/24", true},
                    {L"RngeIpv4_1", L"0,192.168.0.0/24,", true},
                    {L"RngeIpv4_1", L"2,192.168.0.0/24", false},
                    {L"RngeIpv4_1", L"00,192.168.0.0/24", false},
                    {L"RngeIpv4_1", L"0,192.168.0.0/24,x", false},
                    {L"RngeIpv4_1", L",0,192.168.0.0/24", false},
                    {L"RngeIpv4_1", L"0", false},
                    {L"RngeIpv4_1", L"0,fe80::/64", false},
                    {L"RngeIpv6_1", L"0,10.0.0.0/8", false}});
}

TEST(Sections, WindowPointDefaultsFollowTheWorkArea) {
    WindowPointSection large(1920, 1040);
    EXPECT_EQ(large.GetDefault(L"X"), L"480");
    EXPECT_EQ(large.GetDefault(L"Y"), L"145");
    EXPECT_EQ(large.GetDefault(L"W"), L"960");
    EXPECT_EQ(large.GetDefault(L"H"), L"750");
    EXPECT_EQ(large.GetDefault(L"STYLE"), L"0");
    EXPECT_EQ(large.GetDefault(L"Monitors"), L"");
    // The default size is for 96 DPI: scaled by the primary monitor's DPI,
    // held inside the work area and centred in it.
    struct Placement {
        int dpi, workWidth, workHeight;
        const wchar_t *x, *y, *w, *h;
    };
    const Placement placements[] = {
        {96, 1920, 1040, L"480", L"145", L"960", L"750"},     {120, 1920, 1040, L"360", L"51", L"1200", L"938"},
        {144, 1920, 1040, L"240", L"0", L"1440", L"1040"},    {192, 1920, 1040, L"0", L"0", L"1920", L"1040"},
        {144, 2880, 1560, L"720", L"217", L"1440", L"1125"},  {192, 3840, 2080, L"960", L"290", L"1920", L"1500"},
    };
    for (const auto& p : placements) {
        WindowPointSection section(p.workWidth, p.workHeight, p.dpi);
        EXPECT_EQ(section.GetDefault(L"X"), p.x) << p.dpi << L" " << p.workWidth;
        EXPECT_EQ(section.GetDefault(L"Y"), p.y) << p.dpi << L" " << p.workWidth;
        EXPECT_EQ(section.GetDefault(L"W"), p.w) << p.dpi << L" " << p.workWidth;
        EXPECT_EQ(section.GetDefault(L"H"), p.h) << p.dpi << L" " << p.workWidth;
    }
    WindowPointSection small(800, 600);
    EXPECT_EQ(small.GetDefault(L"X"), L"0");
    EXPECT_EQ(small.GetDefault(L"Y"), L"0");
    EXPECT_EQ(small.GetDefault(L"W"), L"800");
    EXPECT_EQ(small.GetDefault(L"H"), L"600");
    ExpectCases(large, {{L"X", L"-1200", true},
                        {L"X", L"", true},
                        {L"X", L"1.5", false},
                        {L"STYLE", L"3", false},
                        {L"STYLE", L"2", true},
                        {L"Monitors", L"0,0,1920,1080,1920,0,3840,1080", true},
                        {L"Monitors", L"0,0,1920,", false}});
}

TEST(Sections, ListViewAndAccountSections) {
    SYSTEM::SetAdministratorsTest([] { return true; });
    ListViewOrderSection order;
    EXPECT_TRUE(order.IsKey(L"表示内容"));
    EXPECT_TRUE(order.IsKey(L"anything"));
    ExpectCases(order, {{L"a", L"IPV4,MAC", true}, {L"a", L"", true}, {L"a", L"IPV4,NOSUCH", false},
                        {L"a", L"ipv4", false}});
    EXPECT_EQ(order.GetDefault(L"x"),
              L"IPV4,NET,IPV6,MAC,MAKER,USER,OS,IE,DC,MSTBROWS,VIRTUAL,ICMP,DOMAIN,HTYPE,COMMENT,DATE");

    ListViewColumnSection columns;
    EXPECT_TRUE(columns.IsKey(L"IPV4_Str"));
    EXPECT_FALSE(columns.IsKey(L"ipv4_Str"));
    EXPECT_EQ(columns.GetDefault(L"MAC_Str"), L"MACアドレス");
    EXPECT_EQ(columns.GetDefault(L"MAC"), L"");
    ExpectCases(columns, {{L"IPV4_Str", L"", false},
                          {L"IPV4_Str", std::wstring(256, L'x').c_str(), true},
                          {L"IPV4_Str", std::wstring(257, L'x').c_str(), false}});

    AccountSection account;
    std::wstring stored = L"abc";
    ASSERT_TRUE(SYSTEM::EncryptPassword(stored));
    ExpectCases(account, {{L"AccountType", L"2", false},
                          {L"AccountType", L"1", true},
                          {L"UserName", L"", true},
                          {L"UserName", L"admin", true},
                          {L"UserName", L"a/b", false},
                          {L"PassWord", L"", true},
                          {L"PassWord", stored.c_str(), true},
                          // Written by hand: read as the plain password it is.
                          {L"PassWord", L"plain", true},
                          {L"PassWord", L"※：0A | 1F", true},
                          {L"PassWordKey", L"", false},
                          {L"PassWordKey", L"other key", true}});
    EXPECT_TRUE(account.IsKey(L"PassWordKey"));
    EXPECT_EQ(account.GetDefault(L"PassWordKey"), L"mosaic_plum");
    EXPECT_EQ(account.GetDefault(L"AccountType"), L"0");
}

TEST(Sections, PacketAndPortScanSections) {
    auto fake = std::make_shared<TESTS::FakeAdapterSource>();
    TESTS::ScopedAdapterSource scoped(fake);
    EXPECT_EQ(PacketSection().GetDefault(L"Mon_NIC"), L"");
    EXPECT_FALSE(PacketSection().HasDefault(L"Mon_NIC"));
    fake->adapters = {UsableAdapter(L"fe80::1", 64, L"Wi-Fi")};  // no IPv4 adapter: the IPv6 one's name
    PacketSection packet;
    EXPECT_EQ(packet.GetDefault(L"Mon_NIC"), L"Wi-Fi");
    EXPECT_TRUE(packet.HasDefault(L"Mon_NIC"));
    for (const wchar_t* key : {L"Mon_Filter_4_50", L"Mon_Filter_4_1", L"Mon_Filter_6_winsock_10",
                               L"Mon_Filter_6_ndis_50", L"Mon_IP"})
        EXPECT_TRUE(packet.IsKey(key)) << key;
    for (const wchar_t* key : {L"Mon_Filter_4_51", L"Mon_Filter_4_0", L"Mon_Filter_4_05",
                               L"Mon_Filter_6_winsock_11", L"mon_ip"})
        EXPECT_FALSE(packet.IsKey(key)) << key;
    EXPECT_FALSE(packet.HasDefault(L"Mon_Filter_4_1"));
    EXPECT_TRUE(packet.HasDefault(L"Mon_IP"));
    std::wstring protocols = packet.GetDefault(L"Mon_Protocol_4");
    EXPECT_EQ(protocols.rfind(L"その他,HOPOPT,ICMP,IGMP,", 0), 0u) << protocols;
    EXPECT_TRUE(packet.IsValid(L"Mon_Protocol_6", protocols));
    ExpectCases(packet, {{L"Mon_Protocol_4", L"TCP,UDP", true},
                         {L"Mon_Protocol_4", L"TCP,tcp", false},
                         {L"Mon_Protocol_4", L"", true},
                         {L"Mon_NIC", L"", false},
                         {L"Mon_IP", L"1", true},
                         {L"Mon_Cap", L"2", false},
                         {L"Mon_Other", L"1", false},
                         {L"Mon_Filter_4_1", L"0,srcip,192.168.1.0/24", true},
                         {L"Mon_Filter_4_1", L"0,srcip,fe80::1", false},
                         {L"Mon_Filter_4_1", L"", false},
                         {L"Mon_Filter_6_winsock_2", L"1,dstport,135-139", true},
                         {L"Mon_Filter_6_ndis_50", L"0,dstip,2001:db8::1", true},
                         {L"Mon_Filter_6_ndis_50", L"9,dstip,2001:db8::1", false}});

    PortScanSection port;
    ExpectCases(port, {{L"IPAddress", L"192.168.0.1,fe80::1", true},
                       {L"IPAddress", L"192.168.0.1,,192.168.0.2", false},
                       {L"IPAddress", L"", true},
                       {L"PortRange", L"", true},
                       {L"PortRange", L"80,443,1000-2000", true},
                       {L"PortRange", L"2000-1000", false},
                       {L"PortRange", L"70000", false},
                       {L"PortRange", L"80,,443", false},
                       {L"TimeOut", L"3000", true},
                       {L"TimeOut", L"3001", false},
                       {L"Thread", L"0", false},
                       {L"HostFile", L"C:\\a.txt|D:\\b.txt", true},
                       {L"HostFile", L"C:\\a?.txt", false}});
    EXPECT_EQ(port.GetDefault(L"Thread"), L"100");
    EXPECT_EQ(port.GetDefault(L"TCP"), L"1");
    EXPECT_EQ(port.GetDefault(L"Nothing"), L"");
}

TEST(Sections, EveryRepairDefaultIsTheSearchConfigurationsDefault) {
    // A key that the repair resets and the search configuration reads must
    // come back as one value: the repair writes the section's default, a
    // missing key reads as the configuration's, and a write of the section's
    // default to a missing key is skipped.
    TESTS::ScopedAdapterSource scoped(std::make_shared<TESTS::FakeAdapterSource>());
    CreateIniSections();
    auto defaults = std::make_shared<ObjectVar>();
    SelConf().Save(defaults);
    int compared = 0;
    ForEachIniValue(defaults, [&](const std::wstring& section, const std::wstring& key, const std::wstring& text) {
        const SectionBase* schema = FindIniSection(section);
        ASSERT_NE(schema, nullptr) << section;
        ASSERT_TRUE(schema->IsKey(key)) << section << " " << key;
        EXPECT_EQ(schema->GetDefault(key), text) << section << " " << key;
        EXPECT_TRUE(schema->IsValid(key, text)) << section << " " << key;
        ++compared;
    });
    EXPECT_GE(compared, 24);
}

TEST(Sections, MacListUrlIsAnHttpAddress) {
    CorvaleSection corvale;
    EXPECT_TRUE(corvale.IsKey(L"MacListUrl"));
    EXPECT_EQ(corvale.GetDefault(L"MacListUrl"), L"https://standards-oui.ieee.org/oui/oui.csv");
    EXPECT_TRUE(corvale.IsValid(L"MacListUrl", corvale.GetDefault(L"MacListUrl")));
    ExpectCases(corvale, {{L"MacListUrl", L"http://127.0.0.1:8080/oui.csv", true},
                          {L"MacListUrl", L"HTTPS://example.com/oui.csv?x=1", true},
                          {L"MacListUrl", L"http://[::1]:8080/oui.csv", true},
                          {L"MacListUrl", L"http://[::1/oui.csv", false},
                          {L"MacListUrl", L"", false},
                          {L"MacListUrl", L"ftp://example.com/oui.csv", false},
                          {L"MacListUrl", L"file:///C:/oui.csv", false},
                          {L"MacListUrl", L"http://", false},
                          {L"MacListUrl", L"http:///oui.csv", false},
                          {L"MacListUrl", L"http://host:0/", false},
                          {L"MacListUrl", L"http://host:65536/", false},
                          {L"MacListUrl", L"http://host:/", false},
                          {L"MacListUrl", L"http://user@host/", false},
                          {L"MacListUrl", L"http://host/a b", false},
                          {L"MacListUrl", L"http://host/\"x\"", false},
                          {L"MacListUrl", L"http://host\\share", false},
                          {L"MacListUrl", (L"http://host/" + std::wstring(2040, L'a')).c_str(), false}});
}
