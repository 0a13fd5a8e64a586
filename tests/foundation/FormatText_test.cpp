#include <gtest/gtest.h>

#include "foundation/FormatText.h"

TEST(FormatText, OneArgumentTextsAndNumbersCutAtTheBuffer) {
    EXPECT_EQ(STRING::Format(L"%sに接続できません。", std::wstring(L"server01")), L"server01に接続できません。");
    EXPECT_EQ(STRING::Format(L"%d 台のホスト", 42), L"42 台のホスト");
    const std::wstring longText(1000, L'a');
    EXPECT_EQ(STRING::Format(L"[%s]", longText), L"[" + std::wstring(258, L'a'));
}
