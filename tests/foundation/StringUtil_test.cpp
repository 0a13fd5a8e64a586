#include <gtest/gtest.h>

#include "foundation/StringUtil.h"

using namespace STRING;

TEST(StringConversion, JapaneseRoundTripsThroughUtf8AndAnsi) {
    const std::wstring text = L"ネットワークに到達できません。ABC①";
    const std::string utf8 = WideToMultiByte(text, CP_UTF8);
    EXPECT_EQ(MultiByteToWide(utf8, CP_UTF8), text);
    // The ANSI code page of the Japanese locale is 932.
    ASSERT_EQ(GetACP(), 932u);
    const std::wstring sjisSafe = L"検索を中止します。ｶﾅ";
    const std::string ansi = WideToMultiByte(sjisSafe, CP_ACP);
    EXPECT_EQ(ansi, std::string("\x8c\x9f\x8d\xf5\x82\xf0\x92\x86\x8e\x7e\x82\xb5\x82\xdc\x82\xb7\x81\x42\xb6\xc5"));
    EXPECT_EQ(MultiByteToWide(ansi, CP_ACP), sjisSafe);
    EXPECT_EQ(Utf8ToAnsi(WideToMultiByte(sjisSafe, CP_UTF8)), ansi);
}

TEST(StringConversion, RefusedConversionThrowsAndEmptyTextIsEmpty) {
    EXPECT_THROW(WideToMultiByte(L"abc", 12345), STRING_ERR);
    EXPECT_EQ(WideToMultiByte(L"", CP_UTF8), "");
    EXPECT_EQ(MultiByteToWide("", CP_ACP), L"");
    EXPECT_EQ(Utf8ToAnsi(""), "");
    // Text after an embedded NUL is not converted.
    EXPECT_EQ(WideToMultiByte(std::wstring(L"ab\0cd", 5), CP_UTF8), "ab");
}

TEST(StringSplit, FieldsBetweenSeparators) {
    using V = std::vector<std::wstring>;
    struct Case {
        const wchar_t* text;
        V expected;
    } cases[] = {
        {L"a,b,", {L"a", L"b"}},
        {L"", {}},
        {L",", {L""}},
        {L",a,,b", {L"", L"a", L"", L"b"}},
        {L"abc", {L"abc"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SplitByChar(c.text, L','), c.expected) << c.text;
        EXPECT_EQ(Split(c.text, L","), c.expected) << c.text;
    }
    EXPECT_EQ(Split(L"a::b::::c", L"::"), (V{L"a", L"b", L"", L"c"}));
    EXPECT_EQ(SplitToList(L",a,,b,", L","), (std::list<std::wstring>{L"a", L"b"}));
}

TEST(StringSplit, QuotedVendorListLines) {
    using V = std::vector<std::string>;
    EXPECT_EQ(SplitQuoted("a,\"b,c\",d,e,f"), (V{"a", "b,c", "d", "e"}));
    // A four-column line of the public list gives its first three columns.
    EXPECT_EQ(SplitQuoted("MA-L,00000C,\"Cisco Systems, Inc\",\"170 West Tasman Dr\""),
              (V{"MA-L", "00000C", "Cisco Systems, Inc"}));
    EXPECT_EQ(SplitQuoted("\"\",x,"), (V{"\"\"", "x"}));
    EXPECT_EQ(SplitQuoted("no comma"), V{});
}

TEST(StringEdit, ReplaceTruncateJoinMerge) {
    EXPECT_EQ(ReplaceChar(L"a-b-c", L'-', L':'), L"a:b:c");
    EXPECT_EQ(ReplaceAll(std::wstring_view(L"aXbXc"), L"X", L"XX"), L"aXXbXXc");
    EXPECT_EQ(ReplaceAll(std::wstring_view(L"ab"), L"abc", L"z"), L"ab");
    EXPECT_EQ(ReplaceAll(std::string_view("a'b"), "'", "''"), "a''b");
    EXPECT_EQ(TruncateAt(L"C:\\a\\b.exe", L"\\"), L"C:\\a");
    EXPECT_EQ(TruncateAt(L"abc", L""), L"abc");
    EXPECT_EQ(TruncateAt(L"abc", L"x"), L"abc");
    EXPECT_EQ(TruncateAt(L"ab", L"abc"), L"ab");
    EXPECT_EQ(Trim(std::wstring_view(L" \t a b\r\n")), L"a b");

    WStrVecEx v;
    v.push_back(L"a");
    v.push_back(L"b");
    EXPECT_EQ(v.Join(L", "), L"a, b");
    EXPECT_EQ(WStrVecEx().Join(L","), L"");
    EXPECT_EQ(Join({L"x", L"y", L"z"}, L"|"), L"x|y|z");
    EXPECT_EQ(JoinWithSeparator(L"0", L",", L"127.0.0.1-127.0.0.9"), L"0,127.0.0.1-127.0.0.9");

    std::vector<std::wstring> target{L"b", L"A"};
    MergeUnique(target, {L"a", L"c"});
    EXPECT_EQ(target, (std::vector<std::wstring>{L"A", L"b", L"c"}));

    WStrVecEx s;
    for (auto t : {L"b", L"a", L"b", L"B"}) s.push_back(t);
    s.SortUnique();
    EXPECT_EQ(s.Join(L""), L"Bab");
}
