#include <gtest/gtest.h>

#include "foundation/ConstantTables.h"

TEST(ConstantTables, LookupsThatOtherPartsRelyOn) {
    TABLE::Initialise();
    EXPECT_EQ(TABLE::ProtocolName(255), L"その他");
    EXPECT_EQ(TABLE::ProtocolName(6), L"TCP");
    EXPECT_EQ(TABLE::ProtocolNames().size(), 31u);
    EXPECT_EQ(TABLE::ConfirmationTexts().at(2), TABLE::ConfirmationTexts().at(19340));
    EXPECT_EQ(TABLE::ResultColumnKeys().size(), 16u);
    EXPECT_EQ(TABLE::ResultColumnKeys().front(), "IPV4");
    EXPECT_EQ(TABLE::ResultColumnKeys().back(), "DATE");
    EXPECT_EQ(TABLE::DefaultPorts(), (std::vector<unsigned short>{135, 445, 139}));
    size_t properties = 0;
    for (const auto& q : TABLE::WmiQueries()) properties += q.properties.size();
    EXPECT_EQ(properties, 12u);
    EXPECT_EQ(TABLE::CaptureFilterPrefixes().at(1).second, 10);
}
