// The calculator's rows as plain functions of address, prefix and display
// form: arithmetic, every display and copy text, the prefix list items and
// the clipboard texts.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/StringUtil.h"
#include "net/IPAddrConverter.h"
#include "tools/calc/CalcRows.h"

namespace {

SOCKADDR_INET Addr(const wchar_t* text) {
    IP::IPAddr value(text, IP::PAD_NONE);
    EXPECT_TRUE(value.IsValid()) << STRING::ToUtf8(text);
    return value.GetSockaddr();
}

// label, display, copy
using Row = std::vector<std::wstring>;

std::vector<Row> Flatten(const std::vector<CALC::CalcRow>& rows) {
    std::vector<Row> out;
    for (const auto& r : rows) out.push_back({r.label, r.display, r.copy});
    return out;
}

const std::wstring kLabels4[] = {L"IPアドレス",         L"サブネットマスク",         L"ネットワークアドレス",
                                 L"ホストアドレス 開始", L"ホストアドレス 終了",     L"ブロードキャストアドレス",
                                 L"逆引き表記",         L"ホストアドレス数",         L"アドレスクラス"};

// The six address rows of 192.168.1.10/24 in one form (display, copy),
// followed by the three rows that never change.
std::vector<Row> IPv4Expected(const std::vector<std::pair<std::wstring, std::wstring>>& addressTexts) {
    std::vector<Row> rows;
    for (size_t i = 0; i < addressTexts.size(); ++i)
        rows.push_back({kLabels4[i], addressTexts[i].first, addressTexts[i].second});
    rows.push_back({kLabels4[6], L"10.1.168.192.in-addr.arpa", L"10.1.168.192.in-addr.arpa"});
    rows.push_back({kLabels4[7], L"254", L"254"});
    rows.push_back({kLabels4[8], L"C", L"C"});
    return rows;
}

}  // namespace

TEST(CalcRows, IPv4ClassCNetworkInEveryForm) {
    struct Case {
        CalcDisplayFormat format;
        std::vector<std::pair<std::wstring, std::wstring>> addresses;  // input, mask, network, first, last, broadcast
    } cases[] = {
        {CALC_FORMAT_ADDRESS,
         {{L"192.168.  1. 10", L"192.168.1.10"},
          {L"255.255.255.  0", L"255.255.255.0"},
          {L"192.168.  1.  0", L"192.168.1.0"},
          {L"192.168.  1.  1", L"192.168.1.1"},
          {L"192.168.  1.254", L"192.168.1.254"},
          {L"192.168.  1.255", L"192.168.1.255"}}},
        {CALC_FORMAT_HEX,
         {{L"c0a8010a", L"c0a8010a"},
          {L"ffffff00", L"ffffff00"},
          {L"c0a80100", L"c0a80100"},
          {L"c0a80101", L"c0a80101"},
          {L"c0a801fe", L"c0a801fe"},
          {L"c0a801ff", L"c0a801ff"}}},
        {CALC_FORMAT_DECIMAL,
         {{L"3232235786", L"3232235786"},
          {L"4294967040", L"4294967040"},
          {L"3232235776", L"3232235776"},
          {L"3232235777", L"3232235777"},
          {L"3232236030", L"3232236030"},
          {L"3232236031", L"3232236031"}}},
        {CALC_FORMAT_REVERSE_DECIMAL,
         {{L"167880896", L"167880896"},
          {L"16777215", L"16777215"},
          {L"108736", L"108736"},
          {L"16885952", L"16885952"},
          {L"4261521600", L"4261521600"},
          {L"4278298816", L"4278298816"}}},
        {CALC_FORMAT_BINARY,
         {{L"11000000 10101000 00000001 00001010", L"11000000101010000000000100001010"},
          {L"11111111 11111111 11111111 00000000", L"11111111111111111111111100000000"},
          {L"11000000 10101000 00000001 00000000", L"11000000101010000000000100000000"},
          {L"11000000 10101000 00000001 00000001", L"11000000101010000000000100000001"},
          {L"11000000 10101000 00000001 11111110", L"11000000101010000000000111111110"},
          {L"11000000 10101000 00000001 11111111", L"11000000101010000000000111111111"}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Flatten(CALC::IPv4Rows(Addr(L"192.168.1.10"), 24, c.format)), IPv4Expected(c.addresses))
            << "format " << c.format;
}

TEST(CalcRows, IPv4CopyTextsDropPaddingAndCountsAndClassesFollowTheBits) {
    const auto hex = CALC::AddressRow(L"x", Addr(L"10.0.0.1"), CALC_FORMAT_HEX, CALC::kIPv4DisplayPad,
                                      CALC::kIPv4CopyPad);
    EXPECT_EQ(hex.display, L"0a000001");
    EXPECT_EQ(hex.copy, L"a000001");
    const auto binary = CALC::AddressRow(L"x", Addr(L"10.0.0.1"), CALC_FORMAT_BINARY, CALC::kIPv4DisplayPad,
                                         CALC::kIPv4CopyPad);
    EXPECT_EQ(binary.display, L"00001010 00000000 00000000 00000001");
    EXPECT_EQ(binary.copy, L"1010" + std::wstring(23, L'0') + L"1");

    // The host count is 2^(32 - prefix) - 2; the arpa name is the input's.
    struct Count {
        int prefix;
        const wchar_t* hosts;
    } counts[] = {{30, L"2"}, {24, L"254"}, {16, L"65534"}, {1, L"2147483646"}};
    for (const auto& c : counts) {
        const auto rows = CALC::IPv4Rows(Addr(L"10.20.30.40"), c.prefix, CALC_FORMAT_ADDRESS);
        ASSERT_EQ(rows.size(), 9u);
        EXPECT_EQ(rows[7].display, c.hosts) << c.prefix;
        EXPECT_EQ(rows[6].display, L"40.30.20.10.in-addr.arpa");
    }
    const auto slash30 = CALC::IPv4Rows(Addr(L"10.20.30.41"), 30, CALC_FORMAT_ADDRESS);
    EXPECT_EQ(slash30[2].copy, L"10.20.30.40");
    EXPECT_EQ(slash30[3].copy, L"10.20.30.41");
    EXPECT_EQ(slash30[4].copy, L"10.20.30.42");
    EXPECT_EQ(slash30[5].copy, L"10.20.30.43");
    const auto slash1 = CALC::IPv4Rows(Addr(L"200.1.2.3"), 1, CALC_FORMAT_ADDRESS);
    EXPECT_EQ(slash1[1].copy, L"128.0.0.0");
    EXPECT_EQ(slash1[5].copy, L"255.255.255.255");

    struct Class {
        const wchar_t* address;
        const wchar_t* letter;
    } classes[] = {{L"1.0.0.1", L"A"},         {L"127.0.0.1", L"A"}, {L"128.0.0.1", L"B"},
                   {L"223.255.255.255", L"C"}, {L"224.0.0.1", L"D"}, {L"240.0.0.1", L"E"},
                   {L"255.255.255.255", L"E"}};
    for (const auto& c : classes)
        EXPECT_EQ(CALC::IPv4Rows(Addr(c.address), 24, CALC_FORMAT_ADDRESS)[8].display, c.letter)
            << STRING::ToUtf8(c.address);
    // Nothing for another family, a prefix out of range or an unknown form.
    EXPECT_TRUE(CALC::IPv4Rows(Addr(L"::1"), 24, CALC_FORMAT_ADDRESS).empty());
    EXPECT_TRUE(CALC::IPv4Rows(Addr(L"10.0.0.1"), 0, CALC_FORMAT_ADDRESS).empty());
    const auto unknown = CALC::AddressRow(L"x", Addr(L"10.0.0.1"), static_cast<CalcDisplayFormat>(7), 1, 0);
    EXPECT_EQ(unknown.display + unknown.copy, L"");
}

TEST(CalcRows, IPv6DocumentationNetworkInEveryForm) {
    const std::wstring arpa = L"1.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.8.b.d.0.1.0.0.2.ip6.arpa";
    const std::wstring type = L"グローバルユニキャストアドレス";
    const std::wstring zeros16(16, L'0'), ones16(16, L'1');
    struct Case {
        CalcDisplayFormat format;
        Row address, last;  // display, copy
    } cases[] = {
        {CALC_FORMAT_ADDRESS,
         {L"2001:0db8:0000:0000:0000:0000:0000:0001", L"2001:0db8:0000:0000:0000:0000:0000:0001"},
         {L"2001:0db8:0000:0000:ffff:ffff:ffff:ffff", L"2001:0db8:0000:0000:ffff:ffff:ffff:ffff"}},
        {CALC_FORMAT_HEX,
         {L"2001 0db8 0000 0000 0000 0000 0000 0001", L"20010db8" + std::wstring(23, L'0') + L"1"},
         {L"2001 0db8 0000 0000 ffff ffff ffff ffff", L"20010db800000000ffffffffffffffff"}},
        {CALC_FORMAT_DECIMAL,
         {L"42,540,766,411,282,592,856,903,984,951,653,826,561", L"42540766411282592856903984951653826561"},
         {L"42,540,766,411,282,592,875,350,729,025,363,378,175", L"42540766411282592875350729025363378175"}},
        {CALC_FORMAT_BINARY,
         {L"0010000000000001:0000110110111000:" + zeros16 + L":" + zeros16 + L":" + zeros16 + L":" + zeros16 + L":" +
              zeros16 + L":0000000000000001",
          L"10000000000001" L"0000110110111000" + zeros16 + zeros16 + zeros16 + zeros16 + zeros16 +
              L"0000000000000001"},
         {L"0010000000000001:0000110110111000:" + zeros16 + L":" + zeros16 + L":" + ones16 + L":" + ones16 + L":" +
              ones16 + L":" + ones16,
          L"10000000000001" L"0000110110111000" + zeros16 + zeros16 + ones16 + ones16 + ones16 + ones16}},
    };
    for (const auto& c : cases) {
        const std::vector<Row> expected = {
            {L"IPアドレス", c.address[0], c.address[1]},
            {L"範囲内の最終アドレス", c.last[0], c.last[1]},
            {L"省略表記", L"2001:db8::1", L"2001:db8::1"},
            {L"逆引き表記", arpa, arpa},
            {L"アドレス数", L"18,446,744,073,709,551,616", L"18446744073709551616"},
            {L"アドレスタイプ", type, type},
        };
        EXPECT_EQ(Flatten(CALC::IPv6Rows(Addr(L"2001:db8::1"), 64, c.format)), expected) << "format " << c.format;
    }
    // The IPv6 page has no reverse decimal form.
    const auto none = CALC::IPv6Rows(Addr(L"2001:db8::1"), 64, CALC_FORMAT_REVERSE_DECIMAL);
    EXPECT_EQ(none[0].display + none[0].copy, L"");
}

TEST(CalcRows, IPv6RangesCountsAndTypes) {
    struct Range {
        const wchar_t* address;
        int prefix;
        const wchar_t* last;
        const wchar_t* count;
    } ranges[] = {
        {L"2001:db8::1", 128, L"2001:0db8:0000:0000:0000:0000:0000:0001", L"1"},
        {L"2001:db8::1", 1, L"7fff:ffff:ffff:ffff:ffff:ffff:ffff:ffff",
         L"170,141,183,460,469,231,731,687,303,715,884,105,728"},
        // Only the low bits of the group the prefix cuts are set.
        {L"2001:db8::", 33, L"2001:0db8:7fff:ffff:ffff:ffff:ffff:ffff", L"39,614,081,257,132,168,796,771,975,168"},
        {L"2001:db8:1234::", 52, L"2001:0db8:1234:0fff:ffff:ffff:ffff:ffff", L"75,557,863,725,914,323,419,136"},
    };
    for (const auto& r : ranges) {
        const auto rows = CALC::IPv6Rows(Addr(r.address), r.prefix, CALC_FORMAT_ADDRESS);
        ASSERT_EQ(rows.size(), 6u);
        EXPECT_EQ(rows[1].display, r.last) << r.prefix;
        EXPECT_EQ(rows[4].display, r.count) << r.prefix;
        std::wstring plain = r.count;
        plain.erase(std::remove(plain.begin(), plain.end(), L','), plain.end());
        EXPECT_EQ(rows[4].copy, plain);
    }

    struct Type {
        const wchar_t* address;
        const wchar_t* type;
    } types[] = {{L"2001:db8::1", L"グローバルユニキャストアドレス"},
                 {L"3fff::1", L"グローバルユニキャストアドレス"},
                 {L"fe80::1", L"リンクローカルアドレス"},
                 {L"fe81::1", L""},
                 {L"fec0::1", L"サイトローカルアドレス"},
                 {L"feff::1", L"サイトローカルアドレス"},
                 {L"ff02::1", L"マルチキャストアドレス"},
                 {L"::1", L"ループバックアドレス"},
                 {L"::2", L""},
                 {L"fd00::1", L""}};
    for (const auto& t : types) {
        const auto rows = CALC::IPv6Rows(Addr(t.address), 64, CALC_FORMAT_ADDRESS);
        ASSERT_EQ(rows.size(), 6u);
        EXPECT_EQ(rows[5].display, t.type) << STRING::ToUtf8(t.address);
    }

    // :: is no address the pages take, but its rows are still whole.
    SOCKADDR_INET any{};
    any.si_family = AF_INET6;
    const auto rows = CALC::IPv6Rows(any, 64, CALC_FORMAT_DECIMAL);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0].display, L"0");
    EXPECT_EQ(rows[1].copy, L"18446744073709551615");
    EXPECT_EQ(rows[2].display, L"::");
    EXPECT_EQ(rows[5].display, L"");
    EXPECT_TRUE(CALC::IPv6Rows(Addr(L"10.0.0.1"), 64, CALC_FORMAT_ADDRESS).empty());
    EXPECT_TRUE(CALC::IPv6Rows(Addr(L"::1"), 129, CALC_FORMAT_ADDRESS).empty());
}

TEST(CalcRows, PrefixListItems) {
    const auto v4 = CALC::IPv4PrefixTexts(24);
    EXPECT_EQ(v4.at(CalcControl::PrefixCombo), L"24");
    EXPECT_EQ(v4.at(CalcControl::MaskCombo), L"255.255.255.  0");
    EXPECT_EQ(v4.at(CalcControl::MaskBitsCombo), L"11111111 11111111 11111111 00000000");
    EXPECT_EQ(CALC::IPv4PrefixTexts(1).at(CalcControl::MaskCombo), L"128.  0.  0.  0");
    EXPECT_EQ(CALC::IPv4PrefixTexts(30).at(CalcControl::MaskBitsCombo), L"11111111 11111111 11111111 11111100");
    const auto v6 = CALC::IPv6PrefixTexts(64);
    EXPECT_EQ(v6.size(), 2u);
    EXPECT_EQ(v6.at(CalcControl::PrefixCombo), L"64");
    EXPECT_EQ(v6.at(CalcControl::MaskCombo), L"ffff:ffff:ffff:ffff:0000:0000:0000:0000");
    EXPECT_EQ(CALC::IPv6PrefixTexts(127).at(CalcControl::MaskCombo), L"ffff:ffff:ffff:ffff:ffff:ffff:ffff:fffe");
    EXPECT_TRUE(CALC::IPv4PrefixTexts(33).empty());
    EXPECT_TRUE(CALC::IPv6PrefixTexts(0).empty());
}

TEST(CalcRows, ClipboardTextsTakeTheCopyTexts) {
    const auto rows = CALC::IPv4Rows(Addr(L"192.168.1.10"), 24, CALC_FORMAT_ADDRESS);
    const std::wstring all = CALC::AllRowsText(rows);
    EXPECT_EQ(all,
              L"IPアドレス\t192.168.1.10\r\nサブネットマスク\t255.255.255.0\r\nネットワークアドレス\t192.168.1.0\r\n"
              L"ホストアドレス 開始\t192.168.1.1\r\nホストアドレス 終了\t192.168.1.254\r\n"
              L"ブロードキャストアドレス\t192.168.1.255\r\n逆引き表記\t10.1.168.192.in-addr.arpa\r\n"
              L"ホストアドレス数\t254\r\nアドレスクラス\tC\r\n");
    EXPECT_EQ(CALC::RowText(rows[0]), L"IPアドレス\t192.168.1.10");
    const auto v6 = CALC::IPv6Rows(Addr(L"2001:db8::1"), 64, CALC_FORMAT_ADDRESS);
    EXPECT_EQ(CALC::RowText(v6[4]), L"アドレス数\t18446744073709551616");
    EXPECT_EQ(CALC::AllRowsText({}), L"");
}
