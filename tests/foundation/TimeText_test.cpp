#include <gtest/gtest.h>

#include "foundation/TimeText.h"

namespace {
SYSTEMTIME Utc(int y, int mo, int d, int h, int mi) {
    SYSTEMTIME st{};
    st.wYear = WORD(y);
    st.wMonth = WORD(mo);
    st.wDay = WORD(d);
    st.wHour = WORD(h);
    st.wMinute = WORD(mi);
    return st;
}
}  // namespace

TEST(TimeText, DatedLogNameShiftsUtcByMinutes) {
    struct Case {
        SYSTEMTIME utc;
        int minutes;
        const wchar_t* expected;
    } cases[] = {
        {Utc(2024, 12, 31, 15, 30), 540, L"2025-01-01"},  // default UTC+09:00 crosses the year
        {Utc(2024, 12, 31, 14, 59), 540, L"2024-12-31"},
        {Utc(2024, 3, 1, 2, 0), -300, L"2024-02-29"},     // UTC-05:00, leap day
        {Utc(2024, 6, 30, 23, 50), 0, L"2024-06-30"},
        {Utc(2024, 6, 30, 18, 20), 345, L"2024-07-01"},   // UTC+05:45
    };
    for (const auto& c : cases)
        EXPECT_EQ(SYSTEM::UtcTimeText(c.utc, c.minutes, L"%d-%02d-%02d"), c.expected) << c.minutes;
    EXPECT_EQ(SYSTEM::UtcTimeText(Utc(2024, 1, 2, 3, 4), 60, L"%d/%d/%d %d:%d"), L"2024/1/2 4:4");
}

TEST(TimeText, EpochAndShiftedTimesAreShownInTheLocalZone) {
    TIME_ZONE_INFORMATION tz{};
    GetTimeZoneInformation(&tz);
    // 1970-01-01 00:00 UTC moved by the zone's standard bias.
    FILETIME epoch{0xD53E8000u, 0x019DB1DEu};
    ULARGE_INTEGER t;
    t.LowPart = epoch.dwLowDateTime;
    t.HighPart = epoch.dwHighDateTime;
    t.QuadPart -= static_cast<long long>(tz.Bias) * 60LL * 10000000LL;
    FILETIME local{t.LowPart, t.HighPart};
    SYSTEMTIME st{};
    FileTimeToSystemTime(&local, &st);
    wchar_t expected[32];
    swprintf(expected, 32, L"%04d/%02d/%02d %02d:%02d", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute);
    wchar_t text[64] = {};
    SYSTEM::UnixTimeToLocalText(0, text, 64);
    EXPECT_STREQ(text, expected);

    wchar_t now[64] = {}, past[64] = {}, future[64] = {};
    SYSTEM::ShiftedNowText(0, false, now, 64);
    SYSTEM::ShiftedNowText(3 * 86400, true, past, 64);
    SYSTEM::ShiftedNowText(3 * 86400, false, future, 64);
    EXPECT_LT(std::wstring(past), std::wstring(now));
    EXPECT_GT(std::wstring(future), std::wstring(now));
    EXPECT_EQ(std::wstring(now).size(), 16u);
}
