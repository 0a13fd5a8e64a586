#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"
#include "foundation/MacVendorInfo.h"
#include "foundation/ProgramState.h"

namespace {

// maclist.ini as the list update writes it: CP932 text, CR LF lines.
const std::string kMacList =
    "[MAC Address]\r\n"
    "00-1A-2B=\x8a\x94\x8e\xae\x89\xef\x8e\xd0\x83\x65\x83\x58\x83\x67\r\n"  // 株式会社テスト
    "00-1A-2C=\x83\x5c\x83\x6a\x81\x5b\x95\x5c\x8e\xa6\r\n"                  // ソニー表示
    "00-50-56=VMware, Inc.\r\n";

}  // namespace

TEST(MacVendorInfo, LooksUpVendorsAndMarksVirtualMachines) {
    TESTS::TempDir folder;
    const std::wstring list = folder.Write(L"maclist.ini", kMacList);
    const struct {
        const wchar_t* mac;
        const wchar_t* vendor;
        bool virtualMachine;
    } cases[] = {
        {L"00-1A-2B-3C-4D-5E", L"株式会社テスト", false},
        {L"00-1a-2b-3c-4d-5e", L"株式会社テスト", false},  // keys ignore case
        {L"00-1A-2C-00-00-01", L"ソニー表示", false},
        {L"00-50-56-00-00-01", L"VMware, Inc.", true},
        {L"52-54-00-12-34-56", L"", true},  // marked without a list entry
        {L"00-0C-29-00-00-01", L"", true},
        {L"AA-BB-CC-00-00-00", L"", false},
    };
    for (const auto& c : cases) {
        SYSTEM::MacVendorInfo info(c.mac, list);
        EXPECT_EQ(info.Vendor(), c.vendor) << testing::PrintToString(std::wstring(c.mac));
        EXPECT_EQ(info.IsVirtualMachine(), c.virtualMachine) << testing::PrintToString(std::wstring(c.mac));
        EXPECT_EQ(info.MacText(), c.mac);
        EXPECT_EQ(info.ListPath(), list);
    }

    // Only the first three pairs: no lookup at all.
    SYSTEM::MacVendorInfo shortText(L"00-1A-2B", list);
    EXPECT_EQ(shortText.Vendor(), L"");
    EXPECT_EQ(shortText.ListPath(), L"");

    const std::wstring noSection = folder.Write(L"nosection.ini", "[Other]\r\n00-1A-2B=ACME\r\n");
    EXPECT_EQ(SYSTEM::MacVendorInfo(L"00-1A-2B-3C-4D-5E", noSection).Vendor(), L"");
    SYSTEM::MacVendorInfo missing(L"00-50-56-3C-4D-5E", folder.Path() + L"\\missing.ini");
    EXPECT_EQ(missing.Vendor(), L"");
    EXPECT_TRUE(missing.IsVirtualMachine());
}

TEST(MacVendorInfo, ProgramListBesideTheExecutable) {
    auto info = SYSTEM::LoadMacVendorMap(L"00-50-56-01-02-03");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->ListPath(), SYSTEM::ProgramFolder() + L"\\maclist.ini");
    EXPECT_EQ(info->MacText(), L"00-50-56-01-02-03");
    EXPECT_TRUE(info->IsVirtualMachine());
}
