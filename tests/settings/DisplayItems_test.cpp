#include <gtest/gtest.h>

#include <algorithm>

#include "settings/DisplayItems.h"

TEST(DisplayItems, AdministratorsSeeEveryItem) {
    SYSTEM::SetAdministratorsTest([] { return true; });
    EXPECT_EQ(GetDispItemIDList().size(), 16u);
    EXPECT_EQ(GetDisplayItemValues()->size(), 16u);
    EXPECT_EQ(GetDisplayItemValues()->at(7).key, L"IE");
}

TEST(DisplayItems, OthersDoNotSeeIE) {
    int asked = 0;
    SYSTEM::SetAdministratorsTest([&] {
        ++asked;
        return false;
    });
    auto ids = GetDispItemIDList();
    EXPECT_EQ(ids.size(), 15u);
    EXPECT_EQ(std::find(ids.begin(), ids.end(), DispItemID::IE), ids.end());
    const auto* values = GetDisplayItemValues();
    ASSERT_EQ(values->size(), 15u);
    EXPECT_EQ(values->at(7).id, DispItemID::DC);  // the rows behind IE moved up
    // Both lists are cached: the membership test ran once for each.
    GetDispItemIDList();
    GetDisplayItemValues();
    EXPECT_EQ(asked, 2);
    // The table itself still holds the item.
    ASSERT_NE(FindDisplayItemByTitle(L"IEバージョン"), nullptr);
    EXPECT_EQ(FindDisplayItemByTitle(L"IEバージョン")->id, DispItemID::IE);
    EXPECT_EQ(FindDisplayItemByTitle(L"ieバージョン"), nullptr);
    EXPECT_EQ(FindDisplayItemByTitle(L"no such title"), nullptr);
}

TEST(DisplayItems, PlatformMembershipTestAnswers) {
    // Wine always reports membership; the call must at least succeed.
    SYSTEM::SetAdministratorsTest(nullptr);
    EXPECT_EQ(GetDispItemIDList().size(), SYSTEM::IsAdministratorsMember() ? 16u : 15u);
}
