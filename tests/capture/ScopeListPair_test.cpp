#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "capture/ScopeListPair.h"

namespace {
using Ranges = std::vector<IP::ScopeListPair::Range>;
}

TEST(ScopeListPair, IncludesNarrowExcludesCut) {
    struct Case {
        const char* name;
        Ranges includes, excludes, out;
    };
    const Case cases[] = {
        {"whole domain and a part", {{0, 65535}, {80, 90}}, {}, {{80, 91}}},
        {"includes that do not meet", {{0, 10}, {20, 30}}, {}, {}},
        {"no include passes nothing", {}, {{1, 2}}, {}},
        {"touching excludes joined", {{0, 65535}}, {{5, 10}, {11, 12}, {14, 20}}, {{0, 5}, {13, 14}, {21, 65536}}},
        {"overlapping excludes in any order", {{0, 100}}, {{50, 60}, {10, 55}, {90, 100}}, {{0, 10}, {61, 90}}},
        {"everything excluded", {{1, 65535}}, {{1, 65535}}, {}},
        {"exclude at the start", {{0, 65535}}, {{0, 0}}, {{1, 65536}}},
        {"no overflow at the top of int", {{INT_MAX - 1, INT_MAX}}, {{INT_MAX, INT_MAX}}, {{INT_MAX - 1, INT_MAX}}},
    };
    for (const auto& c : cases) {
        IP::ScopeListPair set;
        for (const auto& r : c.includes) set.AddInclude(r.first, r.second);
        for (const auto& r : c.excludes) set.AddExclude(r.first, r.second);
        EXPECT_EQ(set.GetRangeVec(), c.out) << c.name;
    }
}

TEST(ScopeListPair, ReversedRangesAreNotAdded) {
    IP::ScopeListPair set;
    set.AddInclude(10, 5);
    set.AddExclude(3, 2);
    set.AddInclude(7, 7);
    EXPECT_EQ(set.includes, (Ranges{{7, 7}}));
    EXPECT_TRUE(set.excludes.empty());
}
