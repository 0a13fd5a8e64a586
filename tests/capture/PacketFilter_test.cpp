#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <type_traits>
#include <string>
#include <vector>

#include "capture/PacketFilter.h"
#include "net/IPAddrConverter.h"

namespace {

using V4 = PacketFilterT<AF_INET>;
using V6 = PacketFilterT<AF_INET6>;
using Entry = IP::ScopeEntry;

std::wstring Text4(ULONG a) { return IP::IPv4ToText(a); }
std::wstring Text6(const IN6_ADDR& a) {
    SOCKADDR_INET sa{};
    sa.si_family = AF_INET6;
    sa.Ipv6.sin6_addr = a;
    return IP::IPAddr(sa).text;
}
ULONG Addr4(const wchar_t* text) { return IP::IPAddr(text, 0).GetIPv4(); }

// IPv4 ranges as "first-last" texts (end - 1 shown as the last address).
std::vector<std::wstring> Ranges(const V4::AddrList& list) {
    std::vector<std::wstring> out;
    for (const auto& r : list) out.push_back(Text4(r.start) + L"-" + Text4(htonl(ntohl(r.end) - 1)));
    return out;
}
std::vector<std::wstring> Ranges(const V6::AddrList& list) {
    std::vector<std::wstring> out;
    for (const auto& set : list) out.push_back(Text6(*set.begin()) + L"-" + Text6(*set.rbegin()));
    return out;
}
std::vector<std::wstring> Texts(const std::vector<Entry>& entries) {
    std::vector<std::wstring> out;
    for (const auto& e : entries) out.push_back(std::to_wstring(e.action) + L":" + e.text);
    return out;
}

struct ValidateCase {
    int item;
    std::wstring text;
    int code;
    std::wstring rewritten;  // checked only when the code is 0
};

void CheckValidate(const std::vector<ValidateCase>& cases, int (*validate)(int, std::wstring&)) {
    for (const auto& c : cases) {
        std::wstring text = c.text;
        EXPECT_EQ(validate(c.item, text), c.code) << c.item << " [" << c.text.c_str() << "]";
        if (c.code == 0) {
            EXPECT_EQ(text, c.rewritten) << c.text.c_str();
        }
    }
}

const std::wstring kMax6 = L"ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff";

}  // namespace

TEST(PacketFilterValidate, IPv4AddressesCodesAndCanonicalText) {
    CheckValidate(
        {
            {0, L" 192.168.001.010 ", 0, L"192.168.1.10"},
            {1, L"\u3000 10.0.0.1\u3000", 0, L"10.0.0.1"},
            {0, L"010.1.1.1/08", 0, L"10.1.1.1/08"},
            {0, L"192.168.1.001-192.168.1.010", 0, L"192.168.1.1-192.168.1.10"},
            {0, L"10.0.0.1-10.0.0.1", 2, L""},
            {0, L"10.0.0.2-10.0.0.1", 2, L""},
            {0, L"10.0.0.0/33", 3, L""},
            {0, L"10.0.0.0/0", 3, L""},
            {0, L"10.0.0.0/99999999999", 3, L""},
            {0, L"10.0.0.0/x", 1, L""},
            {0, L"10.0.0.0/8/8", 1, L""},
            {0, L"10.0.0.1-10.0.0.2-10.0.0.3", 1, L""},
            {0, L"2001:db8::1", 1, L""},
            {0, L"host.example", 1, L""},
            {0, L"", 1, L""},
            {0, L"\u3000 ", 1, L""},
            {7, L"10.0.0.1", 4, L""},
            {-1, L"80", 4, L""},
        },
        &V4::Validate);
}

TEST(PacketFilterValidate, IPv6Addresses) {
    CheckValidate(
        {
            {0, L"2001:0DB8:0000::0001", 0, L"2001:db8::1"},
            {1, L"2001:DB8::/32", 0, L"2001:db8::/32"},
            {0, L"fe80::1-FE80::2", 0, L"fe80::1-fe80::2"},
            {0, L"2001:db8::/129", 3, L""},
            {0, L"2001:db8::/0", 3, L""},
            {0, L"fe80::2-fe80::1", 2, L""},
            {0, L"fe80::1%4", 1, L""},
            {0, L"10.0.0.1", 1, L""},
        },
        &V6::Validate);
}

TEST(PacketFilterValidate, PortsAndLengths) {
    CheckValidate(
        {
            {2, L"0", 0, L"0"},
            {3, L"0080", 0, L"80"},
            {2, L"80-80", 0, L"80-80"},
            {2, L"1-1500", 0, L"1-1500"},
            {3, L"80-", 0, L"80"},
            {2, L" 65535 ", 0, L"65535"},
            {2, L"-80", 1, L""},
            {2, L"80--90", 1, L""},
            {2, L"1-2-3", 1, L""},
            {2, L"90-80", 2, L""},
            {2, L"65536", 1, L""},
            {2, L"99999999999", 1, L""},
            {2, L"4294967376", 1, L""},
            {2, L"+80", 1, L""},
            {2, L"８０", 1, L""},
            {2, L"8 0", 1, L""},
            {2, L"", 1, L""},
            {2, L"-", 1, L""},
            {4, L"0", 1, L""},
            {4, L"65536", 1, L""},
            {4, L"1", 0, L"1"},
            {4, L"0-100", 1, L""},
        },
        &V4::Validate);
}

TEST(PacketFilterText, FromTextKeepsValidLinesInOrderWithCanonicalValues) {
    const std::vector<std::wstring> lines{
        L"0,srcip, 192.168.001.010",
        L"0,srcip,10.0.0.1-10.0.0.1",
        L"0,srcport,80-80",
        L"2,srcip,10.0.0.1",
        L"0,SRCIP,10.0.0.1",
        L"0,srcip",
        L"0,srcport,,",
        L"",
        L" 0,srcip,10.0.0.1",
        L"0,srcip,10.0.0.1,extra",
        L"1,dstport,0135-139",
        L"1,len,1-1500,",
        L"0,dstip,2001:db8::1",
    };
    const std::vector<Entry> expected{
        {0, 0, L"192.168.1.10"},
        {2, 0, L"80-80"},
        {3, 1, L"135-139"},
        {4, 1, L"1-1500"},
    };
    EXPECT_EQ(V4::FromText(lines), expected);
    EXPECT_EQ(V6::FromText(lines), (std::vector<Entry>{{2, 0, L"80-80"}, {3, 1, L"135-139"}, {4, 1, L"1-1500"},
                                                         {1, 0, L"2001:db8::1"}}));
}

TEST(PacketFilterText, ToTextLeavesOutInvalidConditionsAndRoundTrips) {
    const std::vector<Entry> conditions{
        {0, 0, L" 010.0.0.1"}, {7, 0, L"80"}, {2, 2, L"80"}, {3, 1, L"90-80"}, {1, 1, L"10.0.0.0/8"}, {4, 0, L"1-1500"},
    };
    const std::vector<std::wstring> texts = V4::ToText(conditions);
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"0,srcip,10.0.0.1", L"1,dstip,10.0.0.0/8", L"0,len,1-1500"}));
    EXPECT_EQ(V4::ToText(V4::FromText(texts)), texts);
}

TEST(PacketFilterDefaults, EverythingPassesAfterConstructionAndReset) {
    V4 f;
    EXPECT_EQ(f.minAddr.si_family, AF_INET);
    EXPECT_EQ(f.minAddr.Ipv4.sin_addr.S_un.S_addr, 0u);
    EXPECT_EQ(f.maxAddr.Ipv4.sin_addr.S_un.S_addr, 0xFFFFFFFFu);
    ASSERT_EQ(f.srcRanges.size(), 1u);
    EXPECT_EQ(f.srcRanges[0].start, 0u);
    EXPECT_EQ(f.srcRanges[0].end, 0u);
    EXPECT_TRUE(f.srcRanges[0].Contains(Addr4(L"255.255.255.255")));
    EXPECT_TRUE(f.srcRanges[0].Contains(0));
    EXPECT_EQ(Ranges(f.dstRanges), (std::vector<std::wstring>{L"0.0.0.0-255.255.255.255"}));
    const V4::ValueList ports{{0, 65536}}, lengths{{1, 65536}};
    EXPECT_EQ(f.srcPortRanges, ports);
    EXPECT_EQ(f.dstPortRanges, ports);
    EXPECT_EQ(f.lenRanges, lengths);
    ASSERT_EQ(f.protocols.size(), 31u);
    EXPECT_EQ(f.protocols.front(), -1);
    EXPECT_EQ(f.protocols.back(), 132);
    EXPECT_TRUE(std::is_sorted(f.protocols.begin(), f.protocols.end()));

    std::vector<Entry> c{{0, 0, L"10.0.0.0/8"}, {3, 0, L"80"}, {4, 1, L"1-100"}};
    ASSERT_TRUE(f.Apply(c));
    f.protocols = {6};
    f.Reset();
    EXPECT_EQ(Ranges(f.srcRanges), (std::vector<std::wstring>{L"0.0.0.0-255.255.255.255"}));
    EXPECT_EQ(f.dstPortRanges, ports);
    EXPECT_EQ(f.lenRanges, lengths);
    EXPECT_EQ(f.protocols.size(), 31u);

    V6 g;
    EXPECT_EQ(g.minAddr.si_family, AF_INET6);
    EXPECT_EQ(Ranges(g.srcRanges), (std::vector<std::wstring>{L"::-" + kMax6}));
    EXPECT_EQ(g.lenRanges, lengths);
}

TEST(PacketFilterApply, AddressConditionsIPv4) {
    struct Case {
        const char* name;
        std::vector<Entry> conditions;
        bool result;
        std::vector<std::wstring> src;
    };
    const Case cases[] = {
        {"include minus exclude",
         {{0, 1, L"192.168.1.128/25"}, {0, 0, L"192.168.1.0/24"}},
         true,
         {L"192.168.1.0-192.168.1.127"}},
        {"includes are joined, excludes cut out",
         {{0, 0, L"10.0.0.0/8"}, {0, 0, L"192.168.0.0/16"}, {0, 1, L"10.1.0.0-10.1.255.255"}},
         true,
         {L"10.0.0.0-10.0.255.255", L"10.2.0.0-10.255.255.255", L"192.168.0.0-192.168.255.255"}},
        {"two halves excluded leave nothing", {{0, 1, L"1.0.0.0/1"}, {0, 1, L"128.0.0.0/1"}}, false, {}},
        {"two halves included leave everything",
         {{0, 0, L"1.0.0.0/1"}, {0, 0, L"128.0.0.0/1"}},
         true,
         {L"0.0.0.0-255.255.255.255"}},
        {"single addresses", {{0, 0, L"10.0.0.1"}, {0, 0, L"10.0.0.3"}}, true, {L"10.0.0.1-10.0.0.1", L"10.0.0.3-10.0.0.3"}},
        {"top address included", {{0, 0, L"255.255.255.0/24"}}, true, {L"255.255.255.0-255.255.255.255"}},
        {"destination conditions leave the source alone", {{1, 0, L"10.0.0.1"}}, true, {L"0.0.0.0-255.255.255.255"}},
        {"values that do not validate are passed over",
         {{0, 0, L"10.0.0.1-10.0.0.1"}, {0, 0, L"bogus"}, {0, 0, L"2001:db8::1"}, {0, 9, L"10.0.0.1"}},
         true,
         {L"0.0.0.0-255.255.255.255"}},
    };
    for (const auto& c : cases) {
        V4 f;
        auto conditions = c.conditions;
        const bool result = f.Apply(conditions);
        EXPECT_EQ(result, c.result) << c.name;
        if (c.result) {
            EXPECT_EQ(Ranges(f.srcRanges), c.src) << c.name;
        }
    }
}

TEST(PacketFilterApply, TopRangeEndsAtZeroAndContainsTheLastAddress) {
    V4 f;
    std::vector<Entry> c{{1, 0, L"255.255.255.0/24"}};
    ASSERT_TRUE(f.Apply(c));
    ASSERT_EQ(f.dstRanges.size(), 1u);
    EXPECT_EQ(f.dstRanges[0].end, 0u);
    EXPECT_TRUE(f.dstRanges[0].Contains(Addr4(L"255.255.255.255")));
    EXPECT_FALSE(f.dstRanges[0].Contains(Addr4(L"255.255.254.255")));
}

TEST(PacketFilterApply, PortAndLengthConditions) {
    V4 f;
    std::vector<Entry> c{{3, 0, L"135-139"}, {2, 1, L"0-1023"}, {3, 0, L"445"}, {3, 1, L"137"}, {4, 0, L"1-1500"}};
    ASSERT_TRUE(f.Apply(c));
    EXPECT_EQ(f.srcPortRanges, (V4::ValueList{{1024, 65536}}));
    EXPECT_EQ(f.dstPortRanges, (V4::ValueList{{135, 137}, {138, 140}, {445, 446}}));
    EXPECT_EQ(f.lenRanges, (V4::ValueList{{1, 1501}}));
    // Sorted in place by item, then action.
    for (size_t i = 1; i < c.size(); ++i)
        EXPECT_LE(std::make_pair(c[i - 1].item, c[i - 1].action), std::make_pair(c[i].item, c[i].action));

    V4 g;
    std::vector<Entry> all{{4, 1, L"1-65535"}};
    EXPECT_FALSE(g.Apply(all));
    EXPECT_TRUE(g.lenRanges.empty());
}

TEST(PacketFilterApply, ApplyAddsToWhatIsThere) {
    V4 f;
    std::vector<Entry> first{{2, 0, L"80"}};
    std::vector<Entry> second{{2, 0, L"443"}};
    ASSERT_TRUE(f.Apply(first));
    // Two separate include lists narrow each other: nothing is in both.
    EXPECT_FALSE(f.Apply(second));
    f.Reset();
    ASSERT_TRUE(f.Apply(second));
    EXPECT_EQ(f.srcPortRanges, (V4::ValueList{{443, 444}}));
}

TEST(PacketFilterApply, AddressConditionsIPv6) {
    V6 f;
    std::vector<Entry> c{{0, 0, L"2001:db8::/32"}, {0, 1, L"2001:db8::/48"}, {1, 1, L"::1"}};
    ASSERT_TRUE(f.Apply(c));
    EXPECT_EQ(Ranges(f.srcRanges), (std::vector<std::wstring>{L"2001:db8:1::-2001:db8:ffff:ffff:ffff:ffff:ffff:ffff"}));
    EXPECT_EQ(Ranges(f.dstRanges), (std::vector<std::wstring>{L"::-::", L"::2-" + kMax6}));

    V6 g;
    std::vector<Entry> halves{{1, 1, L"::1/1"}, {1, 1, L"8000::/1"}};
    EXPECT_FALSE(g.Apply(halves));
}

TEST(PacketFilterNormalize, ValueGroups) {
    struct Case {
        int item;
        int action;
        std::vector<std::wstring> texts;
        std::vector<std::wstring> out;  // "action:text"
    };
    const Case cases[] = {
        {2, 0, {L"80"}, {L"1:0-79", L"1:81-65535"}},
        {2, 0, {L"0-100"}, {L"1:101-65535"}},
        {3, 0, {L"11-20", L"1-10"}, {L"1:0-0", L"1:21-65535"}},
        {3, 0, {L"1-10", L"12-20"}, {L"1:0-0", L"1:11-11", L"1:21-65535"}},
        {3, 0, {L"65535", L"0"}, {L"1:1-65534"}},
        {2, 0, {L"0-65535"}, {L"0:0-65535"}},
        {4, 0, {L"1-65535"}, {L"0:1-65535"}},
        {4, 0, {L"1"}, {L"1:2-65535"}},
        {4, 1, {L"1-65535"}, {L"1:1-65535"}},
        {2, 1, {L"14-20", L"5-10", L"11-12"}, {L"1:5-12", L"1:14-20"}},
        {2, 1, {L"0-40000", L"30000-65535"}, {L"1:0-65535"}},
        {2, 0, {L"80", L"x"}, {L"1:0-79", L"1:81-65535"}},
        {2, 2, {L"80"}, {}},
        {0, 0, {L"80"}, {}},
        {2, 0, {}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Texts(V4::NormalizeValueGroup(c.item, c.action, c.texts)), c.out) << c.item << "/" << c.action;
}

TEST(PacketFilterNormalize, AddressGroups) {
    V4 f;
    EXPECT_EQ(Texts(f.NormalizeAddrGroup(0, 0, {L"1.0.0.0/1"})), (std::vector<std::wstring>{L"1:128.0.0.0-255.255.255.255"}));
    EXPECT_EQ(Texts(f.NormalizeAddrGroup(0, 0, {L"0.0.1.0/16", L"0.1.0.0/8"})),
              (std::vector<std::wstring>{L"1:1.0.0.0-255.255.255.255"}));
    EXPECT_EQ(Texts(f.NormalizeAddrGroup(1, 0, {L"10.0.0.0/8", L"192.168.0.0/16"})),
              (std::vector<std::wstring>{L"1:0.0.0.0-9.255.255.255", L"1:11.0.0.0-192.167.255.255",
                                         L"1:192.169.0.0-255.255.255.255"}));
    EXPECT_EQ(Texts(f.NormalizeAddrGroup(0, 1, {L"128.0.0.0/1", L"1.0.0.0/1"})),
              (std::vector<std::wstring>{L"1:0.0.0.0-255.255.255.255"}));
    EXPECT_EQ(Texts(f.NormalizeAddrGroup(0, 0, {L"128.0.0.0/1", L"1.0.0.0/1"})),
              (std::vector<std::wstring>{L"0:0.0.0.0-255.255.255.255"}));
    EXPECT_EQ(Texts(f.NormalizeAddrGroup(0, 1, {L"10.0.0.5", L"10.0.0.1-10.0.0.4"})),
              (std::vector<std::wstring>{L"1:10.0.0.1-10.0.0.5"}));
    EXPECT_TRUE(f.NormalizeAddrGroup(2, 0, {L"10.0.0.1"}).empty());

    V6 g;
    EXPECT_EQ(Texts(g.NormalizeAddrGroup(0, 0, {L"::1"})), (std::vector<std::wstring>{L"1:::-::", L"1:::2-" + kMax6}));
    EXPECT_EQ(Texts(g.NormalizeAddrGroup(0, 1, {L"ffff::/16"})), (std::vector<std::wstring>{L"1:ffff::-" + kMax6}));
}

TEST(PacketFilterSame, ConditionsSelectingTheSameValues) {
    V4 f;
    struct Case {
        Entry a, b;
        bool same;
    };
    const Case cases[] = {
        {{0, 0, L"10.0.0.0/8"}, {0, 0, L"10.0.0.0-10.255.255.255"}, true},
        {{0, 0, L"10.0.0.0/8"}, {0, 0, L"10.0.0.0/9"}, false},
        {{2, 0, L"80"}, {2, 0, L"80-80"}, true},
        {{2, 1, L"080"}, {2, 1, L"80"}, true},
        {{2, 0, L"80"}, {2, 0, L"81"}, false},
        {{4, 1, L"1-100"}, {4, 1, L"1-101"}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(f.IsSameCondition(c.a, c.b), c.same) << c.a.text.c_str() << " " << c.b.text.c_str();
}

TEST(CaptureTables, SharedTablesUnderTheirCaptureNames) {
    EXPECT_EQ(&FilterItemTable(), &TABLE::PacketFilterKeys());
    EXPECT_EQ(FilterItemTable().at(FILTER_LEN).second, L"len");
    EXPECT_EQ(FilterActionTable().at(FILTER_EXCLUDE), (std::pair<std::wstring, std::wstring>{L"除外", L"1"}));
    EXPECT_EQ(ProtocolNameTable().size(), 31u);
    EXPECT_EQ(ProtocolNameTable().find(255), ProtocolNameTable().end());
    EXPECT_EQ(FilterKeyTable().at(1), (std::pair<std::wstring, int>{L"Mon_Filter_6_winsock_", 10}));
}

namespace {

// The property: the lists a filter computes from a random list of
// conditions pass exactly what the conditions say, worked out by brute
// force: for each item, the union of its includes (the whole domain
// without one) minus the union of its excludes.

struct Interval {
    int item;
    int action;
    std::vector<BYTE> low;   // big-endian bytes (4 or 16)
    std::vector<BYTE> high;
};

std::vector<BYTE> Big(uint32_t v) {
    return {static_cast<BYTE>(v >> 24), static_cast<BYTE>(v >> 16), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v)};
}
uint32_t Num(const std::vector<BYTE>& b) {
    return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
}
// b + delta (delta ±1) within the domain of that many bytes; false on wrap.
bool Step(std::vector<BYTE>& b, int delta) {
    for (size_t i = b.size(); i-- > 0;) {
        if (delta > 0) {
            if (++b[i] != 0) return true;
        } else {
            if (b[i]-- != 0) return true;
        }
    }
    return false;
}
std::wstring AddrText(const std::vector<BYTE>& b) {
    wchar_t text[64] = {};
    InetNtopW(b.size() == 4 ? AF_INET : AF_INET6, b.data(), text, 64);
    return text;
}

class ConditionMaker {
public:
    explicit ConditionMaker(unsigned seed) : _random(seed) {}

    // One condition of a random item and action, and its interval.
    std::pair<Entry, Interval> Make(bool v6) {
        const int item = static_cast<int>(_random() % 5);
        const int action = static_cast<int>(_random() % 2);
        Interval iv{item, action, {}, {}};
        std::wstring text;
        if (item >= 2) {
            const uint32_t floor = item == 4 ? 1 : 0;
            uint32_t a = _value(floor), b = _value(floor);
            if (a > b) std::swap(a, b);
            text = a == b && _random() % 2 ? std::to_wstring(a) : std::to_wstring(a) + L"-" + std::to_wstring(b);
            iv.low = Big(a);
            iv.high = Big(b);
        } else {
            std::vector<BYTE> a = _address(v6), b = _address(v6);
            const int form = static_cast<int>(_random() % 3);
            if (form == 0) {
                iv.low = iv.high = a;
                text = AddrText(a);
            } else if (form == 1 && a != b) {
                if (b < a) std::swap(a, b);
                iv.low = a;
                iv.high = b;
                text = AddrText(a) + L"-" + AddrText(b);
            } else {
                const int bits = static_cast<int>(a.size() * 8);
                const int prefix = 1 + static_cast<int>(_random() % bits);
                iv.low = iv.high = a;
                for (int bit = prefix; bit < bits; ++bit) {
                    const BYTE mask = static_cast<BYTE>(0x80 >> (bit % 8));
                    iv.low[bit / 8] &= static_cast<BYTE>(~mask);
                    iv.high[bit / 8] |= mask;
                }
                // Host bits may be set (the network 0.0.0.0 has no text).
                text = AddrText(a) + L"/" + std::to_wstring(prefix);
            }
        }
        return {Entry{item, action, text}, iv};
    }

private:
    uint32_t _value(uint32_t floor) {
        static const uint32_t pool[] = {0, 1, 2, 79, 80, 81, 1023, 1024, 1500, 32767, 32768, 65534, 65535};
        uint32_t v = _random() % 2 ? pool[_random() % std::size(pool)] : _random() % 65536;
        return std::max(v, floor);
    }
    std::vector<BYTE> _address(bool v6) {
        const size_t n = v6 ? 16 : 4;
        std::vector<BYTE> b(n, 0);
        switch (_random() % 6) {
            case 0:  // the top of the space and next to it
                std::fill(b.begin(), b.end(), 0xFF);
                if (_random() % 2) b[n - 1] = 0xFE;
                break;
            case 1:  // low addresses
                b[n - 1] = static_cast<BYTE>(1 + _random() % 3);
                break;
            case 2:  // 10.0.0.x or 2001:db8::x
                b[0] = v6 ? 0x20 : 10;
                if (v6) b[1] = 0x01, b[2] = 0x0d, b[3] = 0xb8;
                b[n - 1] = static_cast<BYTE>(_random() % 4 == 0 ? 255 : _random());
                break;
            default:
                for (auto& x : b) x = static_cast<BYTE>(_random());
                if (b[0] == 0) b[0] = 1;
        }
        return b;
    }

    std::mt19937 _random;
};

bool Within(const Interval& iv, const std::vector<BYTE>& v) { return !(v < iv.low) && !(iv.high < v); }

// What the conditions pass of item `item` at value v, by brute force.
bool Expected(const std::vector<Interval>& conditions, int item, const std::vector<BYTE>& v) {
    bool anyInclude = false, included = false;
    for (const auto& c : conditions) {
        if (c.item != item) continue;
        if (c.action == 0) {
            anyInclude = true;
            included = included || Within(c, v);
        } else if (Within(c, v)) {
            return false;
        }
    }
    return !anyInclude || included;
}

bool ComputedV4(const V4::AddrList& list, const std::vector<BYTE>& v) {
    for (const auto& r : list)
        if (r.Contains(htonl(Num(v)))) return true;
    return false;
}
bool ComputedV6(const V6::AddrList& list, const std::vector<BYTE>& v) {
    IN6_ADDR a;
    memcpy(&a, v.data(), 16);
    for (const auto& set : list)
        if (set.Contains(a)) return true;
    return false;
}
bool ComputedValue(const V4::ValueList& list, int v) {
    for (const auto& [first, end] : list)
        if (first <= v && v <= end - 1) return true;
    return false;
}

// The points at which two unions of intervals can differ: every boundary
// of either side, and its neighbours, with the ends of the space.
std::vector<std::vector<BYTE>> Probes(std::vector<std::vector<BYTE>> boundaries, size_t n) {
    boundaries.push_back(std::vector<BYTE>(n, 0));
    boundaries.push_back(std::vector<BYTE>(n, 0xFF));
    std::vector<std::vector<BYTE>> out;
    for (const auto& b : boundaries) {
        out.push_back(b);
        auto up = b, down = b;
        if (Step(up, 1)) out.push_back(up);
        if (Step(down, -1)) out.push_back(down);
    }
    return out;
}

template <typename Filter>
void CheckRandomLists(bool v6, int lists, unsigned seed) {
    ConditionMaker maker(seed);
    std::mt19937 random(seed);
    int applied = 0, refused = 0;
    for (int round = 0; round < lists; ++round) {
        std::vector<Entry> entries;
        std::vector<Interval> intervals;
        const int count = 1 + static_cast<int>(random() % 50);
        for (int i = 0; i < count; ++i) {
            auto [entry, interval] = maker.Make(v6);
            std::wstring text = entry.text;
            ASSERT_EQ(Filter::Validate(entry.item, text), 0) << entry.item << " " << entry.text.c_str();
            entries.push_back(entry);
            intervals.push_back(interval);
        }
        Filter f;
        const bool result = f.Apply(entries);
        // Ports and lengths in full.
        bool someItemEmpty = false;
        for (int item = 2; item <= 4; ++item) {
            const auto& list = item == 2 ? f.srcPortRanges : item == 3 ? f.dstPortRanges : f.lenRanges;
            bool any = false;
            for (int v = item == 4 ? 1 : 0; v <= 65535; ++v) {
                const bool expected = Expected(intervals, item, Big(static_cast<uint32_t>(v)));
                any = any || expected;
                if (result && expected != ComputedValue(list, v)) {
                    ADD_FAILURE() << "round " << round << " item " << item << " value " << v;
                    return;
                }
            }
            if (result) {
                EXPECT_FALSE(ComputedValue(list, 0) && item == 4) << "length 0 passes";
                EXPECT_FALSE(ComputedValue(list, 65536)) << "beyond the domain";
            }
            someItemEmpty = someItemEmpty || !any;
        }
        // Addresses at the boundaries of the conditions and of the lists,
        // their neighbours, and sampled values.
        for (int item = 0; item <= 1; ++item) {
            std::vector<std::vector<BYTE>> boundaries;
            for (const auto& c : intervals) {
                if (c.item != item) continue;
                boundaries.push_back(c.low);
                boundaries.push_back(c.high);
            }
            if (result) {
                if constexpr (std::is_same_v<Filter, V4>) {
                    for (const auto& r : item == 0 ? f.srcRanges : f.dstRanges) {
                        boundaries.push_back(Big(ntohl(r.start)));
                        boundaries.push_back(Big(ntohl(r.end) - 1));
                    }
                } else {
                    for (const auto& set : item == 0 ? f.srcRanges : f.dstRanges) {
                        for (const IN6_ADDR* a : {&*set.begin(), &*set.rbegin()})
                            boundaries.emplace_back(reinterpret_cast<const BYTE*>(a), reinterpret_cast<const BYTE*>(a) + 16);
                    }
                }
            }
            for (int i = 0; i < 64; ++i) {
                std::vector<BYTE> sample(v6 ? 16 : 4);
                for (auto& x : sample) x = static_cast<BYTE>(random());
                boundaries.push_back(sample);
            }
            bool any = false;
            for (const auto& p : Probes(boundaries, v6 ? 16 : 4)) {
                const bool expected = Expected(intervals, item, p);
                any = any || expected;
                if (!result) continue;
                bool computed;
                if constexpr (std::is_same_v<Filter, V4>)
                    computed = ComputedV4(item == 0 ? f.srcRanges : f.dstRanges, p);
                else
                    computed = ComputedV6(item == 0 ? f.srcRanges : f.dstRanges, p);
                if (expected != computed) {
                    ADD_FAILURE() << "round " << round << " item " << item << " at " << AddrText(p).c_str();
                    return;
                }
            }
            someItemEmpty = someItemEmpty || !any;
        }
        // A list refused as passing nothing has an item that passes nothing.
        if (!result) {
            EXPECT_TRUE(someItemEmpty) << "round " << round;
            ++refused;
        } else {
            ++applied;
        }
    }
    EXPECT_GT(applied, lists / 4);
    EXPECT_GT(refused, 0);
}

}  // namespace

TEST(PacketFilterProperty, ComputedListsPassWhatTheConditionsSayIPv4) { CheckRandomLists<V4>(false, 120, 41); }

TEST(PacketFilterProperty, ComputedListsPassWhatTheConditionsSayIPv6) { CheckRandomLists<V6>(true, 60, 43); }
