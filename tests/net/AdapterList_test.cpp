#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "FakeAdapterSource.h"
#include "net/AdapterList.h"
#include "net/MacInfo.h"

namespace {

// An address text, with an IPv6 zone ("%4") put into the scope id.
SOCKADDR_INET Zoned(const wchar_t* text) {
    std::wstring t(text);
    const size_t zone = t.find(L'%');
    SOCKADDR_INET sa = TESTS::Sockaddr(t.substr(0, zone).c_str());
    if (zone != std::wstring::npos) sa.Ipv6.sin6_scope_id = std::stoul(t.substr(zone + 1));
    return sa;
}

IP::AdapterRecord Nic(std::vector<const wchar_t*> addresses, BYTE last, std::vector<const wchar_t*> multicast,
                      DWORD oper = IfOperStatusUp, DWORD type = IF_TYPE_ETHERNET_CSMACD) {
    IP::AdapterRecord r = TESTS::Adapter(addresses, oper, type);
    r.physicalAddress = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, last};
    r.adapterName = "{6B29FC40-CA47-1067-B31D-00DD010662DA}";
    r.ipv6IfIndex = 7;
    r.luid = 0x1234;
    r.unicast.clear();
    for (const wchar_t* a : addresses) r.unicast.push_back({Zoned(a), 24});
    for (const wchar_t* m : multicast) r.multicast.push_back(Zoned(m));
    return r;
}

MIB_IPNETROW Arp(const wchar_t* address, DWORD type, BYTE last, DWORD length = 6) {
    MIB_IPNETROW row{};
    row.dwAddr = TESTS::Sockaddr(address).Ipv4.sin_addr.S_un.S_addr;
    row.dwType = type;
    row.dwPhysAddrLen = length;
    BYTE mac[6] = {0x00, 0x50, 0x56, 0x00, 0x00, last};
    std::memcpy(row.bPhysAddr, mac, 6);
    return row;
}

struct AdapterFixture : testing::Test {
    std::shared_ptr<TESTS::FakeAdapterSource> fake = std::make_shared<TESTS::FakeAdapterSource>();
    TESTS::ScopedAdapterSource scoped{fake};
};

using AdapterList = AdapterFixture;
using MacInfo = AdapterFixture;

}  // namespace

TEST_F(AdapterList, KeepsOnlyAdaptersThatReachANetwork) {
    fake->adapters = {
        Nic({L"192.168.10.20", L"fe80::1%4"}, 1, {L"224.0.0.1"}),
        Nic({L"10.0.0.2"}, 2, {L"224.0.0.1"}, IfOperStatusDown),
        Nic({L"127.0.0.1"}, 3, {L"224.0.0.1"}, IfOperStatusUp, IF_TYPE_SOFTWARE_LOOPBACK),
        Nic({L"10.0.0.4"}, 4, {}),  // no multicast address
        Nic({L"2001:db8::20"}, 5, {L"ff02::1%4"}, IfOperStatusUp, IF_TYPE_IEEE80211),
    };
    IP::AdapterList v4(AF_INET, 15);
    ASSERT_TRUE(v4.Read());
    ASSERT_EQ(v4.records.size(), 1u);
    const IP::AdapterInfo& a = v4.records[0];
    EXPECT_EQ(a.family, 2u);
    EXPECT_EQ(a.friendlyName, L"イーサネット");
    EXPECT_EQ(a.macText, L"00-1A-2B-3C-4D-01");
    EXPECT_EQ(a.addressText, L"192.168.10.20");
    EXPECT_EQ(a.prefixLength, 24);
    EXPECT_EQ(a.maskText, L"255.255.255.0");
    EXPECT_EQ(a.networkText, L"192.168.10.0");
    EXPECT_EQ(a.broadcastText, L"192.168.10.255");
    EXPECT_EQ(a.multicastText, L"224.0.0.1");
    EXPECT_EQ(a.luid.Value, 0x1234u);
    EXPECT_EQ(a.guid.Data1, 0x6B29FC40u);
    EXPECT_EQ(a.ifType, static_cast<DWORD>(IF_TYPE_ETHERNET_CSMACD));
    IP::AdapterInfo copy(a);
    EXPECT_EQ(copy.addressText, a.addressText);
    EXPECT_EQ(std::memcmp(&copy.guid, &a.guid, sizeof(GUID)), 0);

    IP::AdapterList v6(AF_INET6, 15);
    ASSERT_TRUE(v6.Read());
    ASSERT_EQ(v6.records.size(), 2u);
    EXPECT_EQ(v6.records[0].addressText, L"fe80::1");  // zone suffix cut
    EXPECT_EQ(v6.records[1].addressText, L"2001:db8::20");
    EXPECT_EQ(v6.records[1].multicastText, L"ff02::1");
    EXPECT_EQ(v6.records[1].ipv6InterfaceIndex, 7u);
    EXPECT_EQ(v6.records[1].broadcastText, L"");
    EXPECT_EQ(v6.records[1].ifType, 71u);  // IEEE 802.11

    std::vector<IP::AdapterInfo> list;
    EXPECT_TRUE(IP::AdapterList::Read(AF_INET6, list));
    EXPECT_EQ(list.size(), 2u);

    IP::AdapterList one(AF_INET6, 1);
    ASSERT_TRUE(one.Read());
    EXPECT_EQ(one.records.size(), 1u);
}

TEST_F(AdapterList, AReadFailureIsFalse) {
    fake->adapterError = ERROR_NOT_SUPPORTED;
    IP::AdapterList list(AF_INET, 15);
    EXPECT_FALSE(list.Read());
    EXPECT_THROW(IP::AdapterAddrReader reader(AF_INET), IP::AdapterAddrReader::ERR);
}

TEST_F(MacInfo, ArpRowsAreFilteredAndReadOnce) {
    fake->arpRows = {Arp(L"10.0.0.1", MIB_IPNET_TYPE_STATIC, 1), Arp(L"127.0.0.1", MIB_IPNET_TYPE_DYNAMIC, 2),
                     Arp(L"10.0.0.3", MIB_IPNET_TYPE_INVALID, 3), Arp(L"10.0.0.4", MIB_IPNET_TYPE_DYNAMIC, 4, 0),
                     Arp(L"10.0.0.5", MIB_IPNET_TYPE_DYNAMIC, 5)};
    IP::IpNetTable table;
    std::vector<MIB_IPNETROW> rows;
    table.Read(rows);
    ASSERT_EQ(rows.size(), 2u);
    fake->arpRows.clear();
    table.Read(rows);  // served from the cache
    EXPECT_EQ(rows.size(), 2u);
}

TEST_F(MacInfo, MacOfLocalAndNeighbourAddresses) {
    fake->adapters = {Nic({L"192.168.10.20", L"fe80::1"}, 1, {L"224.0.0.1"})};
    fake->arpRows = {Arp(L"192.168.10.1", MIB_IPNET_TYPE_DYNAMIC, 0xAB), Arp(L"192.168.10.2", MIB_IPNET_TYPE_DYNAMIC, 0xAB)};
    auto n = TESTS::Neighbour(L"fe80::99");
    BYTE mac[6] = {0x00, 0x50, 0x56, 0x00, 0x00, 0xAB};
    std::memcpy(n.PhysicalAddress, mac, 6);
    fake->neighbourRows = {n, TESTS::Neighbour(L"fe80::98", NlnsIncomplete), TESTS::Neighbour(L"::1")};

    IP::MacInfo info;
    std::wstring mac1;
    info.GetMac(mac1, L"192.168.10.20", AF_INET);
    EXPECT_EQ(mac1, L"00-1A-2B-3C-4D-01");
    EXPECT_TRUE(info.isLocal);
    info.GetMac(mac1, L"192.168.10.1", AF_INET);
    EXPECT_EQ(mac1, L"00-50-56-00-00-AB");
    EXPECT_FALSE(info.isLocal);
    info.GetMac(mac1, L"fe80::99", AF_INET6);
    EXPECT_EQ(mac1, L"00-50-56-00-00-AB");
    info.GetMac(mac1, L"192.168.10.77", AF_INET);
    EXPECT_EQ(mac1, L"");
    EXPECT_THROW(info.GetMac(mac1, L"no address", AF_INET), IP::MacInfo::ERR);

    IP::MacInfo::AddrMap map;
    map.macText = L"00-50-56-00-00-AB";
    info.MapAddrsByMac(map);
    EXPECT_EQ(map.addrs[AF_INET], (STRING::WStrVecEx{L"192.168.10.1", L"192.168.10.2"}));
    EXPECT_EQ(map.addrs[AF_INET6], (STRING::WStrVecEx{L"fe80::99"}));

    STRING::WStrVecEx own;
    info.FindAddrByMac(own, AF_INET, L"%02x:%02x:%02x:%02x:%02x:%02x", L"00:1A:2B:3C:4D:01");
    EXPECT_EQ(own, (STRING::WStrVecEx{L"192.168.10.20"}));
    EXPECT_TRUE(info.isLocal);

    fake->neighbourError = ERROR_NOT_SUPPORTED;
    IP::MacInfo failing;
    EXPECT_THROW(failing.GetMac(mac1, L"fe80::5", AF_INET6), IP::MacInfo::ERR);
    // An empty MAC (a host behind a router) names no adapter or neighbour:
    // no table is read for it, so the failing one does not show.
    STRING::WStrVecEx none;
    EXPECT_NO_THROW(failing.FindAddrByMac(none, AF_INET6, L"%02X-%02X-%02X-%02X-%02X-%02X", L""));
    EXPECT_TRUE(none.empty());
    EXPECT_FALSE(failing.isLocal);
}

TEST(IsUsableIPv6, RefusesUnspecifiedAndBareLinkLocal) {
    BYTE zero[16] = {}, fe80[16] = {0xFE, 0x80}, fe80one[16] = {0xFE, 0x80}, global[16] = {0x20, 0x01};
    fe80one[15] = 1;
    EXPECT_FALSE(IP::IsUsableIPv6(zero));
    EXPECT_FALSE(IP::IsUsableIPv6(fe80));
    EXPECT_TRUE(IP::IsUsableIPv6(fe80one));
    EXPECT_TRUE(IP::IsUsableIPv6(global));
}

TEST(AdapterListPlatform, TheLoopbackOnlyMachineListsNoAdapter) {
    IP::AdapterList list(AF_INET, 15);
    EXPECT_TRUE(list.Read());
    EXPECT_TRUE(list.records.empty());
    EXPECT_FALSE(IP::ResolveNeighbourMac(AF_INET));
}
