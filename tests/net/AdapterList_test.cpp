#include <gtest/gtest.h>

#include "FakeAdapterSource.h"
#include "net/AdapterList.h"

namespace {

IP::AdapterRecord Usable(std::vector<const wchar_t*> addresses, const wchar_t* name = L"LAN") {
    auto a = TESTS::Adapter(addresses);
    a.friendlyName = name;
    a.unicast[0].prefixLength = 24;
    a.multicast = {TESTS::Sockaddr(L"224.0.0.1"), TESTS::Sockaddr(L"ff02::1")};
    a.ipv6IfIndex = 9;
    a.physicalAddress = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};
    return a;
}

}  // namespace

TEST(AdapterList, KeepsOnlyUsableAdaptersInOrder) {
    auto fake = std::make_shared<TESTS::FakeAdapterSource>();
    TESTS::ScopedAdapterSource scoped(fake);
    auto down = Usable({L"10.0.0.1"}, L"down");
    down.operStatus = IfOperStatusDown;
    auto loopback = Usable({L"10.0.0.2"}, L"loop");
    loopback.ifType = IF_TYPE_SOFTWARE_LOOPBACK;
    auto noMulticast = Usable({L"10.0.0.3"}, L"nomc");
    noMulticast.multicast.clear();
    auto shortMac = Usable({L"10.0.0.4"}, L"mac");
    shortMac.physicalAddress.resize(8);
    auto unnamed = Usable({L"10.0.0.5"}, L"");
    fake->adapters = {down, loopback, noMulticast, shortMac, unnamed, Usable({L"192.168.1.10"}, L"first"),
                      Usable({L"192.168.2.10"}, L"second")};

    IP::AdapterList list(AF_INET, 15);
    ASSERT_TRUE(list.Read());
    ASSERT_EQ(list.records.size(), 2u);
    const auto& r = list.records[0];
    EXPECT_EQ(r.friendlyName, L"first");
    EXPECT_EQ(r.family, static_cast<ULONG>(AF_INET));
    EXPECT_EQ(r.macText, L"00-1A-2B-3C-4D-5E");
    EXPECT_EQ(r.addressText, L"192.168.1.10");
    EXPECT_EQ(r.prefixLength, 24);
    EXPECT_EQ(r.maskText, L"255.255.255.0");
    EXPECT_EQ(r.networkText, L"192.168.1.0");
    EXPECT_EQ(r.broadcastText, L"192.168.1.255");
    EXPECT_EQ(r.multicastText, L"224.0.0.1");
    EXPECT_EQ(r.guid.Data4[7], 0x01);

    IP::AdapterList one(AF_INET, 1);
    ASSERT_TRUE(one.Read());
    EXPECT_EQ(one.records.size(), 1u);

    fake->adapterError = ERROR_NOT_ENOUGH_MEMORY;
    IP::AdapterList failed(AF_INET, 15);
    EXPECT_FALSE(failed.Read());
    // No adapter of the family at all is an empty list, not a failure.
    fake->adapterError = ERROR_NO_DATA;
    IP::AdapterList none(AF_INET, 15);
    EXPECT_TRUE(none.Read());
    EXPECT_TRUE(none.records.empty());
}

TEST(AdapterList, IPv6RecordsNeedAnInterfaceIndexAndHaveNoZone) {
    auto fake = std::make_shared<TESTS::FakeAdapterSource>();
    TESTS::ScopedAdapterSource scoped(fake);
    auto noIndex = Usable({L"fe80::1"}, L"noindex");
    noIndex.ipv6IfIndex = 0;
    auto good = Usable({L"fe80::2"}, L"good");
    good.unicast[0].addr.Ipv6.sin6_scope_id = 7;
    good.unicast[0].prefixLength = 64;
    fake->adapters = {noIndex, good};
    IP::AdapterList list(AF_INET6, 15);
    ASSERT_TRUE(list.Read());
    ASSERT_EQ(list.records.size(), 1u);
    EXPECT_EQ(list.records[0].addressText, L"fe80::2");
    EXPECT_EQ(list.records[0].addressText.find(L'%'), std::wstring::npos);
    EXPECT_EQ(list.records[0].networkText, L"fe80::");
    EXPECT_EQ(list.records[0].broadcastText, L"");
    EXPECT_EQ(list.records[0].ipv6InterfaceIndex, 9u);
    IP::AdapterInfo copy = list.records[0];
    EXPECT_EQ(copy.addressText, list.records[0].addressText);
    EXPECT_EQ(copy.luid.Value, list.records[0].luid.Value);
}

TEST(AdapterList, PlatformReadListsNoLoopback) {
    // The tests run with loopback only: nothing qualifies, and that is no error.
    // (Wine answers the IPv6 query with an error here.)
    for (USHORT family : {static_cast<USHORT>(AF_INET), static_cast<USHORT>(AF_UNSPEC)}) {
        IP::AdapterList list(family, 15);
        EXPECT_TRUE(list.Read());
        for (const auto& r : list.records) {
            EXPECT_NE(r.addressText.rfind(L"127.", 0), 0u);
            EXPECT_NE(r.addressText, L"::1");
        }
    }
}
