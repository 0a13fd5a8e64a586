// The local computer's version, asked without a server name.

#include <gtest/gtest.h>

#include "net/LocalWorkstation.h"

TEST(LocalWorkstation, TheLocalQueryAnswersWithWindows8OrLater) {
    const IP::LocalWorkstationVersion version = IP::GetLocalWorkstationVersion();
    ASSERT_TRUE(version.ok) << version.error;
    EXPECT_EQ(version.platformId, 500u);
    EXPECT_TRUE(IP::IsSupportedWindowsVersion(version)) << version.major << "." << version.minor;
}

TEST(LocalWorkstation, TheAcceptRule) {
    struct Case {
        bool ok;
        DWORD platform, major, minor;
        bool supported;
    };
    const Case cases[] = {
        {true, 500, 6, 2, true},    {true, 500, 10, 0, true}, {true, 500, 6, 1, false},
        {true, 500, 0x106, 1, false},  // only the low byte of the major version counts
        {true, 400, 10, 0, false},  {false, 500, 10, 0, false},
    };
    for (const Case& c : cases) {
        IP::LocalWorkstationVersion v;
        v.ok = c.ok;
        v.platformId = c.platform;
        v.major = c.major;
        v.minor = c.minor;
        EXPECT_EQ(IP::IsSupportedWindowsVersion(v), c.supported) << c.major << "." << c.minor;
    }
}
