#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "tools/portscan/HostListFile.h"

using PORTSCAN::HostListFile;

TEST(HostListFile, AddressCheckByMode) {
    struct Case {
        std::wstring text;
        int mode;
        int code;
        std::wstring after;
    };
    const Case cases[] = {
        {L"192.168.0.1", PORTSCAN::ADD_HOST_IPV4, 0, L"192.168.0.1"},
        {L"192.168.0.1", PORTSCAN::ADD_HOST_ANY, 0, L"192.168.0.1"},
        {L"192.168.0.1", PORTSCAN::ADD_HOST_IPV6, 3, L"192.168.0.1"},
        {L"FE80::0001", PORTSCAN::ADD_HOST_IPV6, 0, L"fe80::1"},
        // Any family keeps the text as written.
        {L"FE80::0001", PORTSCAN::ADD_HOST_ANY, 0, L"FE80::0001"},
        {L"FE80::0001", PORTSCAN::ADD_HOST_IPV4, 3, L"FE80::0001"},
        {L"host.example", PORTSCAN::ADD_HOST_ANY, 3, L"host.example"},
        {L"", PORTSCAN::ADD_HOST_ANY, 2, L""},
    };
    for (const auto& c : cases) {
        std::wstring text = c.text;
        EXPECT_EQ(HostListFile::CheckAddress(text, c.mode), c.code) << c.text.c_str() << " " << c.mode;
        EXPECT_EQ(text, c.after);
    }
}

TEST(HostListFile, WriteThenReadBack) {
    TESTS::TempDir dir;
    const std::wstring path = dir.File(L"HostList.txt");
    const std::vector<std::wstring> hosts{L"192.168.0.1", L"fe80::1", L"10.0.0.2"};
    ASSERT_TRUE(HostListFile::Write(path, hosts));
    EXPECT_EQ(TESTS::ReadBytes(path), "192.168.0.1\r\nfe80::1\r\n10.0.0.2\r\n");
    std::vector<std::wstring> back;
    ASSERT_TRUE(HostListFile::Read(path, back));
    EXPECT_EQ(back, hosts);
    // Writing replaces the file.
    ASSERT_TRUE(HostListFile::Write(path, {L"10.0.0.9"}));
    EXPECT_EQ(TESTS::ReadBytes(path), "10.0.0.9\r\n");
}

TEST(HostListFile, AFailedWriteKeepsTheOldList) {
    TESTS::TempDir dir;
    const std::wstring path = dir.File(L"HostList.txt");
    ASSERT_TRUE(HostListFile::Write(path, {L"10.0.0.1"}));
    // The new list cannot be written (a folder stands where it would go):
    // the old one stays whole.
    ASSERT_TRUE(CreateDirectoryW((path + L".tmp").c_str(), nullptr));
    EXPECT_FALSE(HostListFile::Write(path, {L"10.0.0.2", L"10.0.0.3"}));
    EXPECT_EQ(TESTS::ReadBytes(path), "10.0.0.1\r\n");
    RemoveDirectoryW((path + L".tmp").c_str());
    // The list in place of a file that is open without sharing.
    HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const bool replaced = HostListFile::Write(path, {L"10.0.0.4"});
    CloseHandle(held);
    if (!replaced) {
        EXPECT_EQ(TESTS::ReadBytes(path), "10.0.0.1\r\n");
    }
    EXPECT_EQ(GetFileAttributesW((path + L".tmp").c_str()), INVALID_FILE_ATTRIBUTES) << "nothing left beside it";
    // A folder that does not exist: nothing is written anywhere.
    EXPECT_FALSE(HostListFile::Write(dir.File(L"missing\\HostList.txt"), {L"10.0.0.2"}));
}

TEST(HostListFile, ReadTakesTheTextBeforeTabOrComma) {
    TESTS::TempDir dir;
    const std::wstring path = dir.Write(L"hosts.txt",
                                        "192.168.0.1,myhost\r\n"
                                        "10.0.0.1\tother\n"
                                        "\r\n"
                                        ",name only\r\n"
                                        "justaname\r\n"
                                        "10.0.0.3");
    std::vector<std::wstring> hosts;
    ASSERT_TRUE(HostListFile::Read(path, hosts));
    EXPECT_EQ(hosts, (std::vector<std::wstring>{L"192.168.0.1", L"10.0.0.1", L"justaname", L"10.0.0.3"}));
    EXPECT_FALSE(HostListFile::Read(dir.File(L"missing.txt"), hosts));
    EXPECT_FALSE(HostListFile::Write(dir.File(L"no\\such\\folder.txt"), hosts));
}
