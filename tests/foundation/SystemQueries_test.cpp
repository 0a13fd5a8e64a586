#include <windows.h>

#include <gtest/gtest.h>

#include "foundation/SystemQueries.h"

TEST(SystemQueries, MsgExeIsLookedForWhereA32BitProcessSeesIt) {
    wchar_t windows[MAX_PATH] = {}, system[MAX_PATH] = {};
    GetWindowsDirectoryW(windows, MAX_PATH);
    GetSystemDirectoryW(system, MAX_PATH);
    EXPECT_EQ(SYSTEM::MsgExeCandidate(true), std::wstring(windows) + L"\\sysnative\\msg.exe");
    EXPECT_EQ(SYSTEM::MsgExeCandidate(false), std::wstring(system) + L"\\msg.exe");
    // Wine ships no msg.exe: the check answers false rather than failing.
    EXPECT_FALSE(SYSTEM::MsgExeExists());
    EXPECT_TRUE(SYSTEM::IsDirectory(system));
    EXPECT_FALSE(SYSTEM::IsDirectory(L""));
}

// The services of the Wine prefix as measured: Plug and Play runs, the print
// spooler is installed but stopped, the NDIS capture service is absent.
TEST(SystemQueries, ServiceStateOfRunningStoppedAndAbsentServices) {
    SERVICE_STATUS status{};
    EXPECT_TRUE(SYSTEM::IsServiceRunning(L"PlugPlay", &status));
    EXPECT_EQ(status.dwCurrentState, static_cast<DWORD>(SERVICE_RUNNING));
    EXPECT_TRUE(SYSTEM::IsServiceRunning(L"PlugPlay"));
    status = {};
    EXPECT_FALSE(SYSTEM::IsServiceRunning(L"Spooler", &status));
    EXPECT_EQ(status.dwCurrentState, static_cast<DWORD>(SERVICE_STOPPED));
    EXPECT_FALSE(SYSTEM::IsServiceRunning(L"ndiscap"));
    EXPECT_FALSE(SYSTEM::IsServiceRunning(L""));
}
