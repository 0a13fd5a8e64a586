#include <gtest/gtest.h>

#include "FakeAdapterSource.h"
#include "TestSupport.h"
#include "settings/DisplayItems.h"
#include "settings/SelConf.h"

namespace {

std::shared_ptr<ObjectVar> Tree(const std::wstring& section,
                                std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> keys) {
    auto root = std::make_shared<ObjectVar>();
    auto s = std::make_shared<ObjectVar>();
    for (const auto& [k, v] : keys) s->SetText(k, v);
    root->SetObject(section, s);
    return root;
}

std::wstring SectionText(const std::shared_ptr<ObjectVar>& tree, const std::wstring& name) {
    auto s = tree->Find(name);
    return s ? s->ToText() : L"(none)";
}

}  // namespace

TEST(Parameters, NumbersLoadAsStoiReadsThem) {
    struct Case {
        const wchar_t* text;
        int expected;
    } cases[] = {{L"2048", 2048}, {L"  300", 300}, {L"300ms", 300}, {L"abc", 256}, {L"", 256}, {L"99999999999", 256}};
    for (const auto& c : cases) {
        SelConf conf(Tree(L"Corvale", {{L"ThreadMax", c.text}}));
        EXPECT_EQ(conf.ThreadMax()->Value(), c.expected) << c.text;
    }
    EXPECT_FALSE(SelConf(Tree(L"Corvale", {{L"ThreadMax", L"2048"}})).ThreadMax()->IsValid());
    EXPECT_FALSE(SelConf(Tree(L"Corvale", {{L"ThreadMax", L"5"}})).ThreadMax()->IsValid());
    // Enumerations keep any number.
    EXPECT_EQ(SelConf(Tree(L"Corvale", {{L"FindType", L"9"}})).FindType()->Value(), 9);
    // Wrong case is another key: the default stays.
    EXPECT_EQ(SelConf(Tree(L"Corvale", {{L"threadmax", L"300"}})).ThreadMax()->Value(), 256);
    EXPECT_EQ(SelConf(Tree(L"corvale", {{L"ThreadMax", L"300"}})).ThreadMax()->Value(), 256);
}

TEST(Parameters, BooleansAndEquality) {
    for (auto [text, expected] : {std::pair{L"5", true}, {L"-1", true}, {L"0", false}}) {
        SelConf conf(Tree(L"Corvale", {{L"AddResult", text}}));
        EXPECT_EQ(conf.AddResult()->Value(), expected) << text;
        auto out = std::make_shared<ObjectVar>();
        conf.Save(out);
        EXPECT_EQ(GetIniText(out, L"Corvale", L"AddResult", L"?"), expected ? L"1" : L"0");
    }
    BoolParameter flag(L"S", L"k", true);
    IntParameter number(L"S", L"k", 1, 0, 9);
    EXPECT_FALSE(flag.Equals(number));
    EXPECT_TRUE(flag.Equals(BoolParameter(L"Other", L"other", true)));
}

TEST(Parameters, SaveAppendsThenReplacesInPlace) {
    auto tree = std::make_shared<ObjectVar>();
    tree->SetText(L"Corvale", L"not a section");
    IntParameter threads(L"Corvale", L"ThreadMax", 256, 10, 1024);
    IntParameter lines(L"Corvale", L"LineMax", 30, 1, 256);
    threads.Save(tree);
    lines.Save(tree);
    threads.Value() = 100;
    threads.Save(tree);
    EXPECT_EQ(tree->ToText(), L"{Corvale:{ThreadMax:\"100\",LineMax:\"30\"}}");
}

TEST(SelConf, DefaultsValidityAndAccessors) {
    SelConf defaults;
    SelConf fromEmpty(std::make_shared<ObjectVar>());
    auto a = std::make_shared<ObjectVar>(), b = std::make_shared<ObjectVar>();
    defaults.Save(a);
    fromEmpty.Save(b);
    EXPECT_EQ(a->ToText(), b->ToText());
    EXPECT_FALSE(defaults.IsValid());  // empty route target and empty range lists
    EXPECT_EQ(defaults.SearchRange(static_cast<IpType>(2)), nullptr);
    EXPECT_EQ(defaults.SearchRange(IPTYPE_IPV4)->GetKeyPrefix(), L"RngeIpv4_");
    EXPECT_EQ(defaults.Get<IntParameter>(L"ThreadMax", L"Corvale"), defaults.ThreadMax());
    EXPECT_EQ(defaults.Get<BoolParameter>(L"ThreadMax", L"Corvale"), nullptr);
    EXPECT_NE(defaults.Get<BoolParameter>(L"EchoReply", L"IpSearch"), nullptr);
    EXPECT_NE(defaults.Get<IntParameter>(L"HostInfoTimeOut", L"Corvale"), nullptr);

    EXPECT_EQ(GetSelConfDefaultText(L"Corvale", L"ThreadMax"), L"256");
    EXPECT_EQ(GetSelConfDefaultText(L"IpSearch", L"PingTTL"), L"8");
    EXPECT_EQ(GetSelConfDefaultText(L"", L"__NEEDS_SEARCH"), L"1");
    EXPECT_EQ(GetSelConfDefaultText(L"SearchRange", L"RngeIpv4_1"), L"");
    EXPECT_EQ(GetSelConfDefaultText(L"Corvale", L"NoSuchKey"), L"");
}

TEST(SelConf, ValidConfigurationAndFlagsTravelThroughATree) {
    auto tree = Tree(L"RouteSearch", {{L"ToAddress", L"server01"}});
    auto range = std::make_shared<ObjectVar>();
    range->SetText(L"RngeIpv4_1", L"0,192.168.0.0/24");
    range->SetText(L"RngeIpv6_1", L"0,fe80::/64");
    tree->SetObject(L"SearchRange", range);
    SelConf conf(tree);
    EXPECT_TRUE(conf.IsValid());
    conf.NeedsSearch()->Value() = false;
    conf.IsDispAdding()->Value() = true;
    conf.ThreadMax()->Value() = 5;
    EXPECT_FALSE(conf.IsValid());

    auto saved = std::make_shared<ObjectVar>();
    conf.Save(saved);
    EXPECT_EQ(SectionText(saved, L""),
              L"{__IS_DISP_ADDING:\"1\",__IS_DISP_CHANGED:\"0\",__IS_DISP_DELETING:\"0\",__IS_DISP_OVERWRITING:\"0\","
              L"__IS_DISP_TEMP:\"0\",__IS_SCOPE_CHANGING:\"0\",__NEEDS_SEARCH:\"0\"}");
    SelConf again(saved);
    EXPECT_FALSE(again.NeedsSearch()->Value());
    EXPECT_TRUE(again.IsDispAdding()->Value());
    EXPECT_EQ(again.ThreadMax()->Value(), 5);
    EXPECT_EQ(again.ToAddress()->Value(), L"server01");
}

TEST(TextParameters, LengthsAndRouteTargets) {
    TextParameter group(L"WindowsSearch", L"GROUP", std::wstring(1024, L'g'), 1024);
    EXPECT_TRUE(group.IsValid());
    group.Value() += L"g";
    EXPECT_FALSE(group.IsValid());
    struct Case {
        std::wstring target;
        bool valid;
    } cases[] = {{L"server01", true}, {L"192.168.0.1", true}, {L"fe80::1", true}, {L"", false},
                 {std::wstring(64, L'h'), false}, {L"a..b", false}};
    for (const auto& c : cases)
        EXPECT_EQ(SelPingTargetParameter(L"RouteSearch", L"ToAddress", c.target).IsValid(), c.valid) << c.target;
}

TEST(ScopeLists, NumberedKeysLoadInOrderAndSaveRenumbered) {
    auto tree = Tree(L"SearchRange", {{L"RngeIpv4_2", L"1,192.168.0.10"},
                                      {L"RngeIpv4_1", L"0,192.168.0.0/24"},
                                      {L"RngeIpv4_x", L"0,10.0.0.0/8"},
                                      {L"RngeIpv4_7", L"0"},
                                      {L"RngeIpv4_8", L"a,10.0.0.0/8"},
                                      {L"RngeIpv4_9", L"0,10.0.0.1,10.0.0.2"},
                                      {L"RngeIpv4_12", L" 0 , 10.0.0.0/8 "},
                                      {L"rngeipv4_13", L"0,10.0.0.0/8"},
                                      {L"RngeIpv4_", L"0,10.0.0.0/8"},
                                      {L"RngeIpv4_99999999999", L"0,10.0.0.0/8"},
                                      {L"RngeIpv4_14", L"99999999999,10.0.0.0/8"},
                                      {L"RngeIpv6_1", L"0,fe80::/64"}});
    SelConf conf(tree);
    auto& v4 = conf.SearchRange(IPTYPE_IPV4)->Value();
    ASSERT_EQ(v4.size(), 3u);
    EXPECT_EQ(v4.front(), (IP::IPScopeRecord{0, L"192.168.0.0/24"}));
    EXPECT_EQ(*std::next(v4.begin()), (IP::IPScopeRecord{1, L"192.168.0.10"}));
    EXPECT_EQ(v4.back(), (IP::IPScopeRecord{0, L"10.0.0.0/8"}));
    EXPECT_EQ(conf.SearchRange(IPTYPE_IPV6)->Value().size(), 1u);

    auto saved = std::make_shared<ObjectVar>();
    conf.Save(saved);
    EXPECT_EQ(SectionText(saved, L"SearchRange"),
              L"{RngeIpv4_1:\"0,192.168.0.0/24\",RngeIpv4_2:\"1,192.168.0.10\",RngeIpv4_3:\"0,10.0.0.0/8\","
              L"RngeIpv6_1:\"0,fe80::/64\"}");

    // A lone key far up the numbering comes back as number 1; a later key of
    // the same number wins.
    SelConf lone(Tree(L"SearchRange", {{L"RngeIpv4_3", L"0,10.0.0.0/8"}, {L"RngeIpv4_03", L"1,10.0.0.5"}}));
    auto out = std::make_shared<ObjectVar>();
    lone.Save(out);
    EXPECT_EQ(SectionText(out, L"SearchRange"), L"{RngeIpv4_1:\"1,10.0.0.5\"}");
}

TEST(ScopeLists, ValidityCountsRemainingRanges) {
    SelIPScopeParameterListT<AF_INET> v4;
    EXPECT_FALSE(v4.IsValid());
    v4.Value() = {{1, L"192.168.0.5"}};
    EXPECT_FALSE(v4.IsValid());  // exclusions only
    v4.Value() = {{0, L"not a range"}};
    EXPECT_FALSE(v4.IsValid());
    v4.Value() = {{0, L"192.168.0.0/24"}, {1, L"192.168.0.5"}, {7, L"kept"}};
    EXPECT_TRUE(v4.IsValid());
    SelIPScopeParameterListT<AF_INET6> v6;
    v6.Value() = {{0, L"fe80::/64"}};
    EXPECT_TRUE(v6.IsValid());
    v6.Value() = {{0, L"10.0.0.0/8"}};
    EXPECT_FALSE(v6.IsValid());
}

TEST(OrderLists, UnknownItemsDroppedAndEmptyOrdersSkipped) {
    SYSTEM::SetAdministratorsTest([] { return false; });
    SelConf conf(Tree(L"ListViewOrder", {{L"表示内容", L"IPV4,MAC,NOSUCH"}, {L"commas", L",,,"}, {L"ie", L"IE,ipv4"}}));
    const auto& orders = conf.ListViewOrder()->Value();
    ASSERT_EQ(orders.size(), 2u);
    EXPECT_EQ(orders.front().first, L"表示内容");
    EXPECT_EQ(orders.front().second, (std::list<DispItemID>{DispItemID::IPV4, DispItemID::MAC}));
    EXPECT_EQ(orders.back().second, (std::list<DispItemID>{DispItemID::IE}));
    auto out = std::make_shared<ObjectVar>();
    conf.Save(out);
    EXPECT_EQ(SectionText(out, L"ListViewOrder"), L"{表示内容:\"IPV4,MAC\",ie:\"IE\"}");

    SelConf same(out);
    EXPECT_TRUE(same.ListViewOrder()->Equals(*conf.ListViewOrder()));
    same.ListViewOrder()->Value().front().second.reverse();
    EXPECT_FALSE(same.ListViewOrder()->Equals(*conf.ListViewOrder()));
    EXPECT_FALSE(same.ListViewOrder()->Equals(*conf.SearchRange(IPTYPE_IPV4)));
    // A section holding something other than text loads nothing.
    auto odd = Tree(L"ListViewOrder", {{L"a", L"IPV4"}});
    std::static_pointer_cast<ObjectVar>(odd->Find(L"ListViewOrder"))->SetObject(L"nested", std::make_shared<ObjectVar>());
    EXPECT_TRUE(SelConf(odd).ListViewOrder()->Value().empty());
}

TEST(LocalNetwork, FirstAdapterOfTheFamily) {
    auto fake = std::make_shared<TESTS::FakeAdapterSource>();
    TESTS::ScopedAdapterSource scoped(fake);
    EXPECT_EQ(GetLocalNetworkText(IPTYPE_IPV4), L"");
    auto a = TESTS::Adapter({L"192.168.1.10", L"fe80::10"});
    a.unicast[0].prefixLength = 24;
    a.multicast.push_back(TESTS::Sockaddr(L"224.0.0.1"));
    a.ipv6IfIndex = 3;
    fake->adapters = {a};
    EXPECT_EQ(GetLocalNetworkText(IPTYPE_IPV4), L"192.168.1.10/24");
    EXPECT_EQ(GetLocalNetworkText(IPTYPE_IPV6), L"fe80::10/64");
}

TEST(SelConfFile, LoadValidateSaveWritesOnlyTheChangedKey) {
    TESTS::TempDir dir;
    const std::string original =
        "[Corvale]\r\nFindType=1\r\nThreadMax=300\r\n[RouteSearch]\r\nToAddress=server01\r\n"
        "[SearchRange]\r\nRngeIpv4_1=0,192.168.0.0/24\r\nRngeIpv6_1=0,fe80::/64\r\n";
    auto file = dir.Write(L"corvale5.ini", original);
    SelConf conf(LoadIniAsObjectVar(file));
    EXPECT_TRUE(conf.IsValid());
    EXPECT_EQ(conf.FindType()->Value(), FINDTYPE_PING);
    EXPECT_EQ(conf.ThreadMax()->Value(), 300);

    auto tree = LoadIniAsObjectVar(file);
    conf.Save(tree);
    SaveObjectVarToIni(file, tree, GetSelConfDefaultText);
    EXPECT_EQ(TESTS::ReadBytes(file), original);  // unchanged: nothing written

    conf.PingTTL()->Value() = 64;
    tree = LoadIniAsObjectVar(file);
    conf.Save(tree);
    SaveObjectVarToIni(file, tree, GetSelConfDefaultText);
    EXPECT_EQ(TESTS::ReadBytes(file), original + "[IpSearch]\r\nPingTTL=64\r\n");
}
