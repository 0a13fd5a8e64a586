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
