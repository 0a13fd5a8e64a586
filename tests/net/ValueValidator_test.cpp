#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "net/ValueValidator.h"

using VALID::ValueValidator;

namespace {
std::wstring Print(const std::wstring& s) { return s; }
}  // namespace

TEST(ValueValidator, NetBiosNames) {
    const struct {
        const wchar_t* text;
        size_t length;
        bool valid;
    } cases[] = {
        {L"PC-01", 5, true},
        {L"PC?01", 5, true},  // '?' is allowed in a computer name
        {L"WORKGROUP", 9, true},
        {L"...", 3, false},
        {L"   ", 3, false},
        {L"", 0, false},
        {L"PC-01", 0, false},
        {L"..a", 2, false},
        {L"..a", 3, true},
        {L"...", 50, false},  // a length past the text reads only the text
        {L"ABCDEFGHIJKLMNOPQRST", 20, true},
        {L"ABCDEFGHIJKLMNOPQRSTU", 21, false},
        {L"PC*01", 5, false},
        {L"PC,01", 5, false},
        {L"PC\\01", 5, false},
        {L"PC/01", 5, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ValueValidator::IsNetBiosName(c.text, c.length), c.valid) << Print(c.text) << " " << c.length;
}

TEST(ValueValidator, FileNames) {
    const struct {
        std::wstring text;
        bool file, plain;
    } cases[] = {
        {L"", true, true},
        {L"result.txt", true, true},
        {L"icon.txt", true, true},
        {L"ICON.TXT", false, false},  // holds "CON."
        {L"LPT1.log", false, false},
        {L"COM9.txt", false, false},
        {L"log.", false, false},
        {L"log ", false, false},
        {L"a?b.txt", false, false},
        {L"a^b.txt", false, false},
        {L"a\"b.txt", false, false},
        {L"C:\\logs\\run.log", true, false},
        {L"logs\\run.log", true, false},
        {L"logs/run.log", true, false},
        {std::wstring(259, L'a'), true, true},
        {std::wstring(260, L'a'), false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ValueValidator::IsFileName(c.text.c_str()), c.file) << c.text.substr(0, 20);
        EXPECT_EQ(ValueValidator::IsPlainFileName(c.text.c_str()), c.plain) << c.text.substr(0, 20);
    }
    EXPECT_TRUE(ValueValidator::IsShortText(std::wstring(255, L'x').c_str()));
    EXPECT_FALSE(ValueValidator::IsShortText(std::wstring(256, L'x').c_str()));
}

TEST(ValueValidator, NumbersAndDates) {
    const struct {
        const wchar_t* text;
        int code;
    } numbers[] = {{L"007", 0},          {L"2147483647", 0}, {L"2147483648", 2}, {L"99999999999", 2},
                   {L"-1", 1},           {L"", 1},           {L"12a", 1},        {L" 1", 1},
                   {L"\xFF11", 1},  // full-width 1
                   {L"0000000000000000000001", 0}};
    for (const auto& c : numbers) EXPECT_EQ(ValueValidator::IsNumberText(c.text), c.code) << Print(c.text);

    const struct {
        const wchar_t* text;
        bool valid;
    } dates[] = {
        {L"", true},
        {L"2024/02/29 10:00:00", true},
        {L"2000/02/29T10:00:00", true},
        {L"1900/01/01 00:00:00", true},
        {L"2024/12/31 23:59:59", true},
        {L"2023/02/29 10:00:00", false},
        {L"1900/02/29 10:00:00", false},
        {L"2024/04/31 10:00:00", false},
        {L"2024/1/01 10:00:00", false},
        {L"1899/12/31 10:00:00", false},
        {L"2024/13/01 10:00:00", false},
        {L"2024/00/01 10:00:00", false},
        {L"2024/12/00 10:00:00", false},
        {L"2024/12/31 24:00:00", false},
        {L"2024/12/31 10:60:00", false},
        {L"2024/12/31 10:00:60", false},
        {L"2024/12/31\n10:00:00", false},
        {L"2024/12/31 10:00:00 ", false},
        {L"2024-12-31 10:00:00", false},
        {L"2024/12/31 10.00.00", false},
    };
    for (const auto& c : dates) EXPECT_EQ(ValueValidator::IsDateTimeText(c.text), c.valid) << Print(c.text);
}

TEST(ValueValidator, ByTypeChecksAndNormalisesNumbers) {
    wchar_t buf[16] = L"5";
    EXPECT_TRUE(ValueValidator::ValidateByType(VALID::TYPE_NUMBER, buf, 2, 10, 1));
    EXPECT_STREQ(buf, L"5");
    wcscpy_s(buf, L"50");
    EXPECT_FALSE(ValueValidator::ValidateByType(VALID::TYPE_NUMBER, buf, 3, 10, 1));
    wcscpy_s(buf, L"abc");
    EXPECT_FALSE(ValueValidator::ValidateByType(VALID::TYPE_NUMBER, buf, 4, 10, 1));
    wcscpy_s(buf, L" 0 12a");
    EXPECT_TRUE(ValueValidator::ValidateByType(VALID::TYPE_NUMBER, buf, 16, 100, 1));
    EXPECT_STREQ(buf, L"12");
    wcscpy_s(buf, L"99999999999");
    EXPECT_FALSE(ValueValidator::ValidateByType(VALID::TYPE_NUMBER, buf, 16, 2147483647, 0));

    const struct {
        int type;
        std::wstring text;
        bool valid;
    } cases[] = {
        {1, L"10.0.0.1", true},  {1, L"::1", false},        {2, L"::1", true},       {2, L"10.0.0.1", false},
        {3, L"server01", true},  {3, L"10.0.0.1", false},   {4, L"10.0.0.1", true},  {4, L"server01", true},
        {4, L"bad name", false}, {5, L"PC-01", true},       {5, L"...", false},      {6, std::wstring(256, L'x'), false},
        {7, L"a?b", false},      {7, L"dir\\a.log", true},  {8, L"dir\\a.log", false}, {9, L"anything at all", true},
        {10, L"::1", true},      {10, L"server01", false},  {11, L"10.0.0.1", false}, {-1, L"1", false},
    };
    for (const auto& c : cases) {
        std::wstring text = c.text;
        EXPECT_EQ(ValueValidator::ValidateByType(c.type, text.data(), text.size() + 1, 100, 0), c.valid)
            << c.type << " " << text.substr(0, 20);
    }
}

TEST(ValueValidator, ByTypeNeverWritesPastTheCallersBuffer) {
    // The caller says the buffer holds 3 characters: "123" and its terminator
    // would need 4, so the number is refused and nothing is written.
    wchar_t buf[8] = {L'1', L'2', L'3', L'4', L'\0', L'#', L'#', L'\0'};
    EXPECT_FALSE(ValueValidator::ValidateByType(VALID::TYPE_NUMBER, buf, 3, 1000, 0));
    EXPECT_EQ(std::wstring(buf, 7), std::wstring(L"1234\0##", 7));
    // Digits beyond the given length are not read, nor written over.
    wchar_t spaced[8] = {L'1', L'2', L' ', L'9', L'#', L'#', L'#', L'\0'};
    EXPECT_TRUE(ValueValidator::ValidateByType(VALID::TYPE_NUMBER, spaced, 3, 1000, 0));
    EXPECT_EQ(std::wstring(spaced, 7), std::wstring(L"12\09###", 7));
    EXPECT_FALSE(ValueValidator::ValidateByType(VALID::TYPE_NUMBER, nullptr, 8, 1000, 0));
}

TEST(ValueValidator, CellChecks) {
    int kind = 0;
    EXPECT_TRUE(ValueValidator::ValidateTextIp(L"10.0.0.1", 1, kind, false));
    EXPECT_FALSE(ValueValidator::ValidateTextIp(L"::1", 1, kind, false));
    EXPECT_FALSE(ValueValidator::ValidateTextIp(L"", 1, kind, false));
    EXPECT_TRUE(ValueValidator::ValidateTextIp(L"", 1, kind, true));
    kind = 1;
    EXPECT_TRUE(ValueValidator::ValidateTextIp(L"::1", 1, kind, false));
    EXPECT_FALSE(ValueValidator::ValidateTextIp(L"10.0.0.1", 1, kind, false));
    kind = 2;
    EXPECT_FALSE(ValueValidator::ValidateTextIp(L"10.0.0.1", 1, kind, true));
    // Route search: either family; an empty hop address sets kind 1.
    EXPECT_TRUE(ValueValidator::ValidateTextIp(L"::1", 2, kind, false));
    EXPECT_TRUE(ValueValidator::ValidateTextIp(L"10.0.0.1", 2, kind, false));
    EXPECT_EQ(kind, 2);
    EXPECT_TRUE(ValueValidator::ValidateTextIp(L"", 2, kind, true));
    EXPECT_EQ(kind, 1);

    const struct {
        const wchar_t* text;
        bool specials, valid;
    } macs[] = {
        {L"00-1A-2B-3C-4D-5E", false, true}, {L"00-1a-2b-3c-4d-5e", false, true},
        {L"001a2b3c4d5e", false, false},     {L"00:1A:2B:3C:4D:5E", false, false},
        {L"00-1A-2B-3C-4D-5", false, false}, {L" 0-1A-2B-3C-4D-5E", false, false},
        {L"0G-1A-2B-3C-4D-5E", false, false}, {L"", true, true},
        {L"", false, false},
    };
    for (const auto& c : macs) EXPECT_EQ(ValueValidator::ValidateTextMac(c.text, c.specials), c.valid) << Print(c.text);

    EXPECT_TRUE(ValueValidator::ValidateTextNumber(L"Time Out", VALID::SPECIAL_ROUTE_TIME, true));
    EXPECT_TRUE(ValueValidator::ValidateTextNumber(L"TTL Expired", VALID::SPECIAL_ROUTE_TIME, true));
    EXPECT_FALSE(ValueValidator::ValidateTextNumber(L"time out", VALID::SPECIAL_ROUTE_TIME, true));
    EXPECT_FALSE(ValueValidator::ValidateTextNumber(L"Time Out", VALID::SPECIAL_ROUTE_TIME, false));
    EXPECT_TRUE(ValueValidator::ValidateTextHost(L"", 2, true));
    EXPECT_FALSE(ValueValidator::ValidateTextHost(L"", 2, false));
    EXPECT_FALSE(ValueValidator::ValidateTextVendor(L"", false));
    EXPECT_TRUE(ValueValidator::ValidateTextVendor(L"", true));
    EXPECT_TRUE(ValueValidator::ValidateTextGrpOs(L"WORKGROUP", false));
    EXPECT_FALSE(ValueValidator::IsNotSpecialText(L"UTC", VALID::SPECIAL_UTC));
    EXPECT_TRUE(ValueValidator::IsNotSpecialText(L"", VALID::SPECIAL_HOP));

    kind = 0;
    EXPECT_EQ(ValueValidator::ValidateIpVec({L"10.0.0.1", L"bad", L"10.0.0.3", L"::1"}, 1, kind, false),
              (std::vector<std::wstring>{L"10.0.0.1", L"10.0.0.3"}));
    EXPECT_EQ(ValueValidator::ValidateHostVec({L"pc1", L"a b", L"pc2"}, 1, false),
              (std::vector<std::wstring>{L"pc1", L"pc2"}));
}

TEST(ValueValidator, ColumnItemsOfLoadedResultLists) {
    const struct {
        const wchar_t* cell;
        int column, searchType;
        bool valid;
    } cases[] = {
        {L"10.0.0.1,10.0.0.2", 0, 1, true},
        {L"10.0.0.1,::1", 0, 1, false},
        {L"", 0, 1, true},
        {L"::1,fe80::1", 2, 1, true},
        {L"10.0.0.1", 2, 1, false},
        {L"server01,pc02", 1, 0, true},
        {L"bad name", 1, 0, false},
        {L"00-1A-2B-3C-4D-5E,00-1A-2B-3C-4D-5F", 3, 1, true},
        {L"001A2B3C4D5E", 3, 1, false},
        {L"ACME,株式会社テスト", 4, 1, true},
        {L"ACME,", 4, 1, true},
        {L"", 6, 1, true},
        {L"Windows 10 Pro", 6, 1, true},
        {L"", 12, 1, true},
        {L"2024/02/29 10:00:00", 15, 1, true},
        {L"2023/02/29 10:00:00", 15, 1, false},
        {L"anything", 5, 1, true},
        // Route search: No., address, host name, response time.
        {L"3", 0, 2, true},
        {L"x", 0, 2, false},
        {L"", 0, 2, false},
        {L"10.0.0.1", 1, 2, true},
        {L"2001:db8::1", 1, 2, true},
        {L"", 1, 2, true},
        {L"10.0.0.1,10.0.0.2", 1, 2, false},
        {L"router.local", 2, 2, true},
        {L"Time Out", 3, 2, true},
        {L"Unreachable", 3, 2, true},
        {L"time out", 3, 2, false},
        {L"15", 3, 2, true},
        {L"x", 9, 2, true},
    };
    for (const auto& c : cases) {
        int kind = 0;
        EXPECT_EQ(ValueValidator::ValidateColItem(c.cell, c.column, c.searchType, kind), c.valid)
            << Print(c.cell) << " column " << c.column << " type " << c.searchType;
    }
}

TEST(ValueValidator, TracesWhyANumberCellWasRefused) {
    TESTS::TraceCapture trace;
    EXPECT_FALSE(ValueValidator::ValidateTextNumber(L"x", VALID::SPECIAL_HOP, false));
    EXPECT_FALSE(ValueValidator::ValidateTextNumber(L"99999999999", VALID::SPECIAL_HOP, false));
    const std::wstring text = trace.Text();
    EXPECT_NE(text.find(L"[VALID::ValueValidator::ValidateTextNumber] 数値以外"), std::wstring::npos) << text;
    EXPECT_NE(text.find(L"[VALID::ValueValidator::ValidateTextNumber] 数値範囲オーバー"), std::wstring::npos) << text;
}
