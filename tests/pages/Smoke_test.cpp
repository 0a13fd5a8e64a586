#include <gtest/gtest.h>

#include "settings/pages/SelConfDialog.h"

TEST(SettingsPages, DigitsOfNumberLimits) {
    EXPECT_EQ(CountDigits(0), 0u);
    EXPECT_EQ(CountDigits(9), 1u);
    EXPECT_EQ(CountDigits(255), 3u);
    EXPECT_EQ(CountDigits(9999), 4u);
}
