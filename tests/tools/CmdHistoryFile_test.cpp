// The command history file: what a save writes, what a load takes back.

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "FailingHistoryWriter.h"
#include "foundation/ServiceSlot.h"
#include "foundation/StringUtil.h"
#include "tools/cmd/CmdHistoryFile.h"
#include "tools/cmd/CmdTables.h"

using namespace TESTS;

TEST(CmdHistoryFile, SavedLinesLoadBackTheSame) {
    TempDir dir;
    const std::wstring path = dir.File(L"CmdHistory.txt");
    // The longest entry a run makes, 1,023 characters, takes more than one
    // block of the file in Japanese.
    const std::vector<std::wstring> entries = {L"PING 127.0.0.1 -n 2", L"HOSTNAME ", L"NET USER /help",
                                               L"NSLOOKUP 日本語.example", L"NETSTAT",
                                               L"NSLOOKUP " + std::wstring(1014, L'日')};
    // A longer old file: nothing of it is left behind.
    dir.Write(L"CmdHistory.txt", std::string(5000, 'x'));
    ASSERT_TRUE(CMD::SaveHistoryFile(path, entries));
    std::string expected;
    for (const auto& entry : entries) expected += STRING::ToAnsi(entry) + "\r\n";
    EXPECT_EQ(ReadBytes(path), expected);
    EXPECT_NE(expected.find("\x93\xfa"), std::string::npos);  // 日 in code page 932

    std::vector<std::wstring> lines;
    ASSERT_EQ(CMD::LoadHistoryFile(path, CMD::CommandNames(), lines), CMD::HistoryLoad::Read);
    EXPECT_EQ(lines, entries);
    // Nothing but the file itself in the folder.
    EXPECT_EQ(FilesIn(dir.Path()), 1);
}

TEST(CmdHistoryFile, LoadTakesAtMostOneHundredWholeEntryLines) {
    TempDir dir;
    std::string many;
    for (int i = 0; i < 150; ++i) many += "PING host" + std::to_string(i) + "\r\n";
    std::vector<std::wstring> lines;
    ASSERT_EQ(CMD::LoadHistoryFile(dir.Write(L"many.txt", many), CMD::CommandNames(), lines), CMD::HistoryLoad::Read);
    ASSERT_EQ(lines.size(), 100u);
    EXPECT_EQ(lines.front(), L"PING host0");
    EXPECT_EQ(lines.back(), L"PING host99");

    // An over-long line is skipped whole (no tail of it becomes an entry),
    // and so are lines of other programs, empty lines and a last line
    // without its end.
    const std::string longLine = "PING " + std::string(1100, 'a') + " NET USER";
    const std::string longJapanese = STRING::ToAnsi(L"PING " + std::wstring(1019, L'日'));
    const std::string mixed = "PING before\r\n" + longLine + "\r\n" + longJapanese + "\r\nNET USER x\r\nNETSTAT -a\r\nnet view\r\n\r\n"
                              "COPY a b\r\nHOSTNAME\r\nPING " + std::string(1017, 'b') + "\r\nTRACERT last";
    ASSERT_EQ(CMD::LoadHistoryFile(dir.Write(L"mixed.txt", mixed), CMD::CommandNames(), lines), CMD::HistoryLoad::Read);
    EXPECT_EQ(lines, (std::vector<std::wstring>{L"PING before", L"NET USER x", L"NETSTAT -a", L"HOSTNAME",
                                                L"PING " + std::wstring(1017, L'b')}));
    EXPECT_EQ(CMD::LoadHistoryFile(dir.File(L"missing.txt"), CMD::CommandNames(), lines),
              CMD::HistoryLoad::OpenFailed);
}

TEST(CmdHistoryFile, AFailedSaveLeavesTheOldFileIntact) {
    TempDir dir;
    const std::wstring path = dir.Write(L"CmdHistory.txt", "PING old\r\n");
    bool saved = true;
    {
        SYSTEM::ScopedSlot<CMD::HistoryFileWriterSlot> failing(std::make_shared<FailingHistoryWriter>());
        saved = CMD::SaveHistoryFile(path, {L"PING new", L"HOSTNAME "});
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadBytes(path), "PING old\r\n");
    // A folder that does not exist cannot take the file.
    EXPECT_FALSE(CMD::SaveHistoryFile(dir.File(L"no\\such\\folder.txt"), {L"PING x"}));
}

TEST(CmdHistoryFile, EntryLinesBeginWithACommandName) {
    const std::vector<std::wstring>& names = CMD::CommandNames();
    struct Case {
        const wchar_t* line;
        bool entry;
    };
    for (const Case& c : {Case{L"NET USER", true}, Case{L"NETSTAT -a", true}, Case{L"NETX", false},
                          Case{L"HOSTNAME", true}, Case{L"ping x", false}, Case{L" PING x", false},
                          Case{L"WHOIS -h example.jp", true}})
        EXPECT_EQ(CMD::IsHistoryLine(c.line, names), c.entry) << c.line;
}
