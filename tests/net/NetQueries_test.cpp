#include <winsock2.h>
#include <windows.h>
#include <lm.h>

#include <gtest/gtest.h>

#include "FakeNetApi.h"
#include "TestSupport.h"
#include "net/LocalHostName.h"
#include "net/NetQueries.h"

namespace {

struct NetFixture : testing::Test {
    std::shared_ptr<TESTS::FakeNetApi> fake = std::make_shared<TESTS::FakeNetApi>();
    TESTS::ScopedNetApi scoped{fake};
};

using NetQueries = NetFixture;

}  // namespace

TEST_F(NetQueries, OperatingSystemTextsFromPlatformAndVersion) {
    struct Case {
        DWORD platform, major, minor;
        bool serverAnswers;
        DWORD serverType;
        const wchar_t* text;
        DWORD kind;
    } cases[] = {
        {500, 10, 0, true, SV_TYPE_WORKSTATION, L"Win10,11/Server2016,2019", 0},
        {500, 6, 1, true, SV_TYPE_WORKSTATION, L"Win7/Server2008R2,WHS2011", 0},
        {500, 6, 4, true, SV_TYPE_WORKSTATION, L"Windows(6.4)", 0},
        {500, 6, 1, false, 0, L"Samba(6.1)", 1},
        {500, 4, 9, true, SV_TYPE_SERVER_UNIX, L"Samba(4.9)", 1},
        {300, 3, 0, true, 0, L"MS-DOS(3.0)", 2},
        {400, 4, 0, true, 0, L"Windows(4.0)", 3},
        {600, 1, 2, true, 0, L"OSF(1.2)", 4},
        {700, 5, 5, true, 0, L"VMS(5.5)", 5},
        {900, 0, 0, true, 0, L"etc(0.0)", 6},
    };
    for (const auto& c : cases) {
        fake->wksta[L"\\\\pc"] = {c.platform, L"PC", L"WORKGROUP", c.major, c.minor};
        fake->servers.clear();
        if (c.serverAnswers) fake->servers[L"\\\\pc"] = {c.serverType, L""};
        IP::NetWkstaInfo info(L"pc");
        ASSERT_TRUE(info.GetWkstaInfo());
        EXPECT_EQ(info.osText, c.text);
        EXPECT_EQ(info.osKind, c.kind);
        EXPECT_EQ(info.verMajor, c.major);
        EXPECT_EQ(info.verMinor, c.minor);
        EXPECT_EQ(info.workgroup, L"WORKGROUP");
    }
    IP::NetWkstaInfo missing(L"nowhere");
    EXPECT_FALSE(missing.GetWkstaInfo());
    EXPECT_EQ(missing.osText, L"");
}

TEST_F(NetQueries, ServerRolesCommentAndTrace) {
    TESTS::TraceCapture trace;
    fake->servers[L"\\\\dc"] = {SV_TYPE_DOMAIN_BAKCTRL | SV_TYPE_BACKUP_BROWSER, L"会計サーバー"};
    fake->servers[L"\\\\pdc"] = {SV_TYPE_DOMAIN_CTRL | SV_TYPE_DOMAIN_BAKCTRL | SV_TYPE_DOMAIN_MASTER |
                                     SV_TYPE_MASTER_BROWSER,
                                 L""};
    IP::NetServerInfo bdc(L"dc");
    ASSERT_TRUE(bdc.GetServerInfo());
    EXPECT_EQ(bdc.domainController, L"BackupDomainContoler");
    EXPECT_EQ(bdc.masterBrowser, L"BackupBrowser");
    EXPECT_EQ(bdc.comment, L"会計サーバー");
    EXPECT_FALSE(bdc.isUnix);
    IP::NetServerInfo pdc(L"pdc");
    ASSERT_TRUE(pdc.GetServerInfo());
    EXPECT_EQ(pdc.domainController, L"PrimaryDomainContoler");
    EXPECT_EQ(pdc.masterBrowser, L"DomainMasterBrowser");
    IP::NetServerInfo none(L"none");
    EXPECT_FALSE(none.GetServerInfo());
    const std::wstring log = trace.Text();
    EXPECT_NE(log.find(L"master browser=BackupBrowser"), std::wstring::npos);
    EXPECT_NE(log.find(L"Failed to NetServerGetInfo()"), std::wstring::npos);
}

TEST_F(NetQueries, FirstLoggedOnUserOrAnError) {
    fake->users[L"\\\\pc"] = {L"yamada", L"suzuki"};
    fake->users[L"\\\\empty"] = {};
    EXPECT_EQ(IP::NetWkstaUser(L"pc").GetUsers(), L"yamada");
    EXPECT_THROW(IP::NetWkstaUser(L"empty").GetUsers(), IP::NetWkstaUser::ERR);
    EXPECT_THROW(IP::NetWkstaUser(L"nowhere").GetUsers(), IP::NetWkstaUser::ERR);
}

TEST_F(NetQueries, ChildrenOfAResourceInOneBatch) {
    fake->children = {L"WORKGROUP", L"経理"};
    wchar_t remote[] = L"";
    NETRESOURCEW root{};
    root.lpRemoteName = remote;
    IP::WNetResource resource;
    ASSERT_TRUE(resource.EnumChildren(&root));
    ASSERT_EQ(resource.count, 2u);
    EXPECT_STREQ(resource.Children()[1].lpRemoteName, L"経理");
    // One batch only: what fits into the buffer.
    fake->children.assign(1000, L"W");
    ASSERT_TRUE(resource.EnumChildren(&root));
    EXPECT_GT(resource.count, 100u);
    EXPECT_LT(resource.count, IP::WNetResource::kBatch);
    EXPECT_EQ(fake->enumCalls, 2);
    fake->enumError = ERROR_NO_NETWORK;
    wchar_t other[] = L"\\\\other";
    root.lpRemoteName = other;
    EXPECT_FALSE(resource.EnumChildren(&root));
    EXPECT_EQ(resource.Children(), nullptr);
    EXPECT_FALSE(resource.EnumChildren(nullptr));
}

TEST(NetQueriesPlatform, LocalComputerAnswers) {
    IP::JoinInfo join;
    EXPECT_FALSE(join.computerName.empty());
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    GetComputerNameW(name, &size);
    EXPECT_EQ(_wcsicmp(join.computerName.c_str(), name), 0);
    IP::NetWkstaInfo local(name);
    EXPECT_TRUE(local.GetWkstaInfo());
    EXPECT_FALSE(local.osText.empty());
}

TEST(NetQueriesLocalName, TheComputerNameComesFromTheLocalNameSource) {
    struct Named : IP::LocalNameSource {
        bool HostName(std::wstring& name) override {
            name = answer;
            return ok;
        }
        std::wstring answer;
        bool ok = true;
    };
    auto source = std::make_shared<Named>();
    auto previous = IP::SetLocalNameSource(source);
    source->answer = L"named-pc";
    EXPECT_EQ(IP::JoinInfo().computerName, L"named-pc");
    source->ok = false;
    source->answer = L"";
    IP::JoinInfo none;
    EXPECT_EQ(none.computerName, L"");
    EXPECT_EQ(none.workgroup, L"");
    IP::SetLocalNameSource(previous);
    // The platform's source is back: the machine's own name.
    EXPECT_FALSE(IP::JoinInfo().computerName.empty());
}

TEST(NetQueriesTables, VersionAndPlatformTables) {
    EXPECT_EQ(IP::PlatformNames().size(), 7u);
    EXPECT_EQ(IP::PlatformNames()[3], L"Windows");
    EXPECT_EQ(IP::WindowsVersions().size(), 12u);
    EXPECT_STREQ(IP::WindowsVersions().front().text, L"WinNT3.1");
}
