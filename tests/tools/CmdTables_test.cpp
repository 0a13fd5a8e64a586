// The command runner's vocabulary in the database and the command lines
// composed from it, as the window offers them.

#include <gtest/gtest.h>

#include "foundation/CommandRunner.h"
#include "foundation/SqliteDb.h"
#include "tools/cmd/CmdTables.h"
#include "tools/cmd/CommandForm.h"

using namespace CMD;

namespace {

SYSTEM::SqliteDb& Db() {
    SYSTEM::SqliteDb* db = SYSTEM::SqliteDb::Instance(L"");
    std::wstring error;
    EXPECT_TRUE(db->IsReady());
    if (!CmdTablesReady(*db)) {
        EXPECT_TRUE(CreateCmdTables(*db, error)) << error;
    }
    return *db;
}

std::vector<std::vector<std::wstring>> AllRows(SYSTEM::SqliteDb& db, const wchar_t* table) {
    SYSTEM::SqliteDb::ResultSet result;
    EXPECT_TRUE(db.Query(std::wstring(L"SELECT * FROM ") + table + L" ORDER BY 1, 2, 3, 4", result));
    return result.rows;
}

// A form with a command and an action chosen and texts typed.
struct Choice {
    const wchar_t* command;
    const wchar_t* action;  // the action's command text, or nullptr for the first
    std::vector<std::pair<int, std::wstring>> texts;
    std::vector<std::pair<int, std::wstring>> lists;  // part, display
    const wchar_t* expected;
};

}  // namespace

TEST(CmdTables, TheFourTablesHoldTheirRowsUnderTheirDefinitionsAndAreRebuiltTheSame) {
    SYSTEM::SqliteDb& db = Db();
    std::wstring error;
    ASSERT_TRUE(CreateCmdTables(db, error)) << error;
    const wchar_t* names[] = {L"cmd_command", L"cmd_action", L"cmd_param", L"cmd_detail"};
    const size_t counts[] = {14, 86, 73, 74};
    std::vector<std::vector<std::vector<std::wstring>>> first;
    for (int i = 0; i < 4; ++i) {
        first.push_back(AllRows(db, names[i]));
        EXPECT_EQ(first.back().size(), counts[i]) << names[i];
        SYSTEM::SqliteDb::ResultSet sql;
        ASSERT_TRUE(db.Query(L"SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?", {std::wstring(names[i])},
                             sql));
        ASSERT_EQ(sql.rows.size(), 1u);
        EXPECT_EQ(sql.rows[0][0], CmdTableDefinition(i));
    }
    EXPECT_EQ(CmdTableDefinition(0),
              L"CREATE TABLE cmd_command ( cmd_id TEXT NOT NULL ,display TEXT ,command TEXT ,comment TEXT ,PRIMARY "
              L"KEY( cmd_id ) )");
    EXPECT_EQ(CmdTableDefinition(3),
              L"CREATE TABLE cmd_detail ( cmd_id TEXT NOT NULL ,act_id TEXT NOT NULL ,prm_type TEXT NOT NULL ,prm_id "
              L"TEXT NOT NULL ,display TEXT ,command TEXT ,PRIMARY KEY( cmd_id ,act_id ,prm_type ,prm_id ) )");
    EXPECT_EQ(CmdTableDefinition(1),
              L"CREATE TABLE cmd_action ( cmd_id TEXT NOT NULL ,act_id TEXT NOT NULL ,display TEXT ,command TEXT "
              L",direct\tTEXT ,PRIMARY KEY( cmd_id ,act_id ) )");
    EXPECT_EQ(CmdTableDefinition(2),
              L"CREATE TABLE cmd_param ( cmd_id TEXT NOT NULL ,act_id TEXT NOT NULL ,prm_type TEXT NOT NULL ,ctl_type "
              L"TEXT NOT NULL ,comment TEXT ,ommit\tTEXT NOT NULL ,PRIMARY KEY( cmd_id ,act_id ,prm_type ) )");
    EXPECT_EQ(CmdInsertStatement(0), L"INSERT INTO cmd_command ( cmd_id,command,comment,display ) VALUES ( ?,?,?,? )");
    EXPECT_TRUE(CmdTablesReady(db));

    // The window opened a second time: dropped and made again, the same.
    ASSERT_TRUE(CreateCmdTables(db, error)) << error;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(AllRows(db, names[i]), first[static_cast<size_t>(i)]) << names[i];
    EXPECT_EQ(CommandNames().size(), 14u);
    EXPECT_EQ(CommandNames()[9], L"WHOIS");
}

TEST(CmdTables, ChoicesComposeTheCommandLinesAUserExpects) {
    SYSTEM::SqliteDb& db = Db();
    const Choice cases[] = {
        {L"PING", nullptr, {{2, L"host1"}, {3, L"4"}}, {}, L"PING host1 -n 4"},
        {L"PING", nullptr, {{2, L"host1"}}, {}, L"PING host1"},
        {L"IPCONFIG", L"/renew", {}, {{2, L"IPv6"}}, L"IPCONFIG /renew6"},
        {L"IPCONFIG", L"/renew", {}, {{2, L"IPv4"}}, L"IPCONFIG /renew"},
        {L"IPCONFIG", L"/release", {{3, L"イーサネット"}}, {{2, L"IPv6"}}, L"IPCONFIG /release6 イーサネット"},
        {L"TRACERT", nullptr, {{2, L"10"}, {3, L"host1"}, {4, L"-d"}}, {}, L"TRACERT -h 10 -d host1"},
        {L"TRACERT", nullptr, {{3, L"host1"}}, {}, L"TRACERT host1"},
        {L"NET", L"COMPUTER", {{2, L"PC1"}}, {{3, L"登録"}}, L"NET COMPUTER \\\\PC1 /ADD"},
        {L"NETSTAT", L"-A", {}, {}, L"NETSTAT -A"},
        {L"NETSTAT", nullptr, {}, {{2, L"指定なし"}}, L"NETSTAT"},
        {L"NETSTAT", nullptr, {{3, L"5"}}, {{2, L"UDPv6"}}, L"NETSTAT -p UDPv6 5"},
        {L"HOSTNAME", nullptr, {}, {}, L"HOSTNAME"},
        {L"WHOIS", nullptr, {{2, L"example.jp"}}, {}, L"WHOIS -h example.jp"},
        {L"GETMAC", L"-v", {{3, L"PC2"}}, {{2, L"CSV"}}, L"GETMAC -v /FO csv"},
        {L"ARP", L"-a", {{2, L"10.0.0.1"}}, {{3, L"あり"}}, L"ARP -a 10.0.0.1 -v"},
    };
    for (const Choice& c : cases) {
        CommandForm form(db);
        ASSERT_TRUE(form.Refresh(0));
        ASSERT_TRUE(form.SelectCommand(c.command)) << c.command;
        if (c.action) {
            ASSERT_TRUE(form.SelectByCommand(1, c.action)) << c.action;
        }
        for (const auto& [part, display] : c.lists) ASSERT_TRUE(form.SelectByDisplay(part, display)) << display;
        for (const auto& [part, text] : c.texts) form.SetText(part, text);
        EXPECT_EQ(form.Compose().Display(), c.expected);
    }

    // A change of command empties the typed texts; a change of action keeps them.
    CommandForm form(db);
    ASSERT_TRUE(form.Refresh(0));
    ASSERT_TRUE(form.SelectCommand(L"NETSTAT"));
    form.SetText(3, L"5");
    ASSERT_TRUE(form.SelectByCommand(1, L"-n"));
    EXPECT_EQ(form.Part(3).text, L"5");
    ASSERT_TRUE(form.SelectCommand(L"PING"));
    EXPECT_EQ(form.Part(3).text, L"");
}

TEST(CmdTables, FormPartsFollowTheTables) {
    SYSTEM::SqliteDb& db = Db();
    CommandForm form(db);
    ASSERT_TRUE(form.Refresh(0));
    EXPECT_EQ(form.Part(0).rows.size(), 14u);
    EXPECT_EQ(form.CommandName(), L"ARP");
    EXPECT_EQ(form.CommandComment(), L"address resolution protocol の表示を行います。");
    // A command with a single action shows it disabled, with one entry.
    for (const wchar_t* single : {L"PING", L"TRACERT", L"WHOIS", L"HOSTNAME", L"NSLOOKUP", L"PATHPING"}) {
        ASSERT_TRUE(form.SelectCommand(single));
        EXPECT_EQ(form.Part(1).rows.size(), 1u) << single;
        EXPECT_FALSE(form.Part(1).enabled) << single;
    }
    // PING: the target is required, the count may be left empty.
    ASSERT_TRUE(form.SelectCommand(L"PING"));
    EXPECT_EQ(form.Part(2).kind, PART_EDIT);
    EXPECT_EQ(form.Part(2).label, L"IPアドレス( ホスト名 )");
    EXPECT_FALSE(form.Part(2).optional);
    EXPECT_TRUE(form.Part(3).optional);
    EXPECT_TRUE(form.Part(4).enabled);
    EXPECT_EQ(form.MissingParameter(), 2);
    form.SetText(2, L"host1");
    EXPECT_EQ(form.MissingParameter(), -1);
    // NETSTAT -A: a protocol list; HOSTNAME: no parameter and no free field.
    ASSERT_TRUE(form.SelectCommand(L"HOSTNAME"));
    EXPECT_FALSE(form.Part(2).enabled);
    EXPECT_FALSE(form.Part(4).enabled);
    EXPECT_EQ(form.Part(2).label, L"");
    // A part longer than a command line may be is found before a run.
    ASSERT_TRUE(form.SelectCommand(L"PING"));
    form.SetText(2, std::wstring(1021, L'a'));
    EXPECT_EQ(form.OverlongPart(), -1);
    form.SetText(3, std::wstring(1021, L'9'));
    EXPECT_EQ(form.OverlongPart(), 3);  // "-n " and the count
}

TEST(CmdTables, HelpLinesNameTheActionOfNetAndNetsh) {
    SYSTEM::SqliteDb& db = Db();
    struct Case {
        const wchar_t* command;
        const wchar_t* action;
        const wchar_t* context;
        const wchar_t* line;
    };
    const Case cases[] = {
        {L"NET", L"USER", nullptr, L"NET USER /help"},
        {L"NET", L"", nullptr, L"NET  /help"},
        {L"PING", nullptr, nullptr, L"PING /?"},
        {L"NETSH", L"advfirewal", L"consec", L"NETSH advfirewal consec /?"},
        {L"NETSH", L"advfirewal", L"なし", L"NETSH advfirewal  /?"},
        {L"NETSH", L"add", nullptr, L"NETSH add  /?"},
    };
    for (const Case& c : cases) {
        CommandForm form(db);
        ASSERT_TRUE(form.Refresh(0));
        ASSERT_TRUE(form.SelectCommand(c.command));
        if (c.action) {
            ASSERT_TRUE(form.SelectByCommand(1, c.action));
        }
        if (c.context) {
            ASSERT_TRUE(form.SelectByDisplay(2, c.context));
        }
        EXPECT_EQ(HelpCommandLine(c.command, c.command, form.HelpSubject()), c.line);
    }
}

TEST(CmdTables, CommandsRunFromTheSystemFolderOnly) {
    wchar_t windows[MAX_PATH] = {}, system[MAX_PATH] = {};
    GetWindowsDirectoryW(windows, MAX_PATH);
    GetSystemDirectoryW(system, MAX_PATH);
    // A 32-bit program on 64-bit Windows looks through "Sysnative" first.
    EXPECT_EQ(SYSTEM::SystemProgramCandidates(L"PING", true),
              (std::vector<std::wstring>{std::wstring(windows) + L"\\Sysnative\\PING.exe",
                                         std::wstring(system) + L"\\PING.exe"}));
    EXPECT_EQ(SYSTEM::SystemProgramCandidates(L"PING", false),
              (std::vector<std::wstring>{std::wstring(system) + L"\\PING.exe"}));
    EXPECT_TRUE(SYSTEM::SystemProgramCandidates(L".\\PING", false).empty());

    const std::wstring line = FullCommandLine(L"PING", L"host1");
    EXPECT_EQ(_wcsicmp(line.c_str(), (L"\"" + std::wstring(system) + L"\\PING.exe\" host1").c_str()), 0) << line;
    const std::wstring bare = FullCommandLine(L"HOSTNAME", L"");
    EXPECT_EQ(bare.back(), L' ');  // a command without arguments keeps its blank
    if (SYSTEM::FindSystemProgram(L"NSLOOKUP").empty()) {
        EXPECT_EQ(FullCommandLine(L"NSLOOKUP", L"host1"), L"NSLOOKUP host1");
    }
}
