#include <gtest/gtest.h>

#include <string>

#include "FakeNbtstat.h"
#include "net/NbtController.h"
#include "net/NbtQuery.h"

TEST(NbtQueryParse, TheNameBeforeTheFirstUniqueMarker) {
    const std::wstring marker = L"<00>  一意";
    struct Case {
        std::wstring output;
        std::wstring name;
    } cases[] = {
        {TESTS::FakeNbtstat::Table(L"FILESERVER"), L"FILESERVER"},
        {L"    " + std::wstring(L"ABCDEFGHIJKLMNO") + marker, L"ABCDEFGHIJKLMNO"},
        {L"\tPC-01         \t" + marker, L"PC-01"},
        {L"SHORT" + marker, L""},                        // fewer than 15 characters before it
        {L"IS~PC01        " + marker + L"\r\n    OTHERPC        " + marker, L""},
        {L"               " + marker, L""},              // only blanks
        {L"    PC01           <00>  グループ    登録済", L""},
        {L"Host not found.", L""},
        {L"", L""},
    };
    for (const auto& c : cases) EXPECT_EQ(IP::NbtQuery::ParseNameTable(c.output), c.name) << STRING::ToUtf8(c.output);
}

TEST(NbtQueryCommand, FullSystemPathAndCanonicalAddressOnly) {
    wchar_t system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    const std::wstring program = L"\"" + std::wstring(system) + L"\\nbtstat.exe\" -A ";
    EXPECT_EQ(IP::NbtQuery::CommandLine(L"10.0.0.5"), program + L"10.0.0.5");
    EXPECT_EQ(IP::NbtQuery::CommandLine(L"10.000.0.05"), program + L"10.0.0.5");
    for (const wchar_t* bad : {L"10.0.0.5 & calc", L"host\" -x", L"", L"name.example", L"::1"})
        EXPECT_EQ(IP::NbtQuery::CommandLine(bad), L"") << STRING::ToUtf8(bad);
}

TEST(NbtQuery, ReadsTheNameThatTheToolPrints) {
    TESTS::FakeNbtstat fake;
    fake.Record(L"127.0.0.5", TESTS::FakeNbtstat::Table(L"PC-JAPAN"));
    fake.Record(L"127.0.0.6", L"\r\n    ホストが見つかりません。\r\n");
    {
        IP::NbtQuery found(L"127.0.0.5");
        ASSERT_NE(found.ProcessHandle(), nullptr);
        ASSERT_EQ(WaitForSingleObject(found.ProcessHandle(), 10000), WAIT_OBJECT_0);
        EXPECT_EQ(found._parse_name(), L"PC-JAPAN");
        EXPECT_EQ(found._parse_name(), L"PC-JAPAN");
        IP::NbtQuery none(L"127.0.0.6");
        ASSERT_EQ(WaitForSingleObject(none.ProcessHandle(), 10000), WAIT_OBJECT_0);
        EXPECT_EQ(none._parse_name(), L"");
        EXPECT_EQ(IP::NbtController::GetInstance().GetCount(), 2);
    }
    EXPECT_EQ(IP::NbtController::GetInstance().GetCount(), 0);
    const std::wstring commands = fake.Commands();
    EXPECT_NE(commands.find(L"nbtstat.exe\" -A 127.0.0.5"), std::wstring::npos) << STRING::ToUtf8(commands);
    IP::NbtQuery refused(L"127.0.0.5 | calc");
    EXPECT_EQ(refused.ProcessHandle(), nullptr);
    EXPECT_EQ(refused._parse_name(), L"");
}
