#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "FakeAdapterSource.h"
#include "net/AdapterSource.h"
#include "net/IPAddrConverter.h"

// The tests run in a network namespace that has nothing but loopback.
TEST(PlatformAdapterSource, CopiesTheMachinesTables) {
    IP::PlatformAdapterSource source;
    std::vector<IP::AdapterRecord> adapters(1);
    ASSERT_EQ(source.ReadAdapters(AF_UNSPEC, adapters), static_cast<DWORD>(NO_ERROR));
    bool sawLoopback = false;
    for (const auto& a : adapters) {
        for (const auto& u : a.unicast) {
            ASSERT_TRUE(u.addr.si_family == AF_INET || u.addr.si_family == AF_INET6);
            IP::IPAddr addr(u.addr);
            EXPECT_TRUE(IP::IsLoopbackText(addr.text, addr.family)) << testing::PrintToString(addr.text);
            if (addr.text == L"127.0.0.1") sawLoopback = true;
        }
    }
    EXPECT_TRUE(sawLoopback);

    std::vector<MIB_IPNETROW> arp;
    EXPECT_EQ(source.ReadIpNetTable(arp), static_cast<DWORD>(NO_ERROR));
    std::vector<MIB_IPNET_ROW2> neighbours;
    EXPECT_EQ(source.ReadIpNetTable2(neighbours), static_cast<DWORD>(NO_ERROR));
}

TEST(PlatformAdapterSource, IsTheDefaultAndComesBackAfterAFake) {
    EXPECT_NE(std::dynamic_pointer_cast<IP::PlatformAdapterSource>(IP::CurrentAdapterSource()), nullptr);
    {
        TESTS::ScopedAdapterSource scoped(std::make_shared<TESTS::FakeAdapterSource>());
        EXPECT_NE(std::dynamic_pointer_cast<TESTS::FakeAdapterSource>(IP::CurrentAdapterSource()), nullptr);
        EXPECT_FALSE(IP::IPAddr(L"127.0.0.1", 0).IsLocalAddress());
    }
    IP::AdapterSourceSlot::Set(nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<IP::PlatformAdapterSource>(IP::CurrentAdapterSource()), nullptr);
    EXPECT_TRUE(IP::IPAddr(L"127.0.0.1", 0).IsLocalAddress());
}
