// The packet list file: a recorded file read and written back byte for
// byte, the lines that are no packet, the newest rows kept, and a write
// that fails leaving the earlier file.

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "capture/PacketListText.h"
#include "foundation/ProgramState.h"
#include "foundation/StringUtil.h"
#include "foundation/UniqueHandle.h"

using namespace TESTS;
using CAPTURE::ListFileRead;

namespace {

std::wstring Golden() { return SYSTEM::ProgramFile(L"golden\\packet_list.csv"); }

std::string Replace(const std::string& text, const std::string& from, const std::string& to) {
    std::string out;
    size_t start = 0;
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, start)) {
        out.append(text, start, at - start);
        out += to;
        start = at + from.size();
    }
    out.append(text, start, std::string::npos);
    return out;
}

std::string Ansi(const std::wstring& text) { return STRING::ToAnsi(text); }

const std::string kTitle = Ansi(CAPTURE::PacketListTitleLine());
const std::string kRow = "12:00:00:000\t127.0.0.1\t80\t127.0.0.2\t1024\tTCP\t4\t45 00 00 04 \tE...";

}  // namespace

TEST(PacketListFile, RecordedFileLoadsAsItsRowsAndSavesBackByteForByte) {
    TempDir dir;
    const std::string golden = ReadBytes(Golden());
    ASSERT_FALSE(golden.empty());
    std::deque<PacketRecord> rows;
    size_t taken = 0;
    ASSERT_EQ(CAPTURE::ReadPacketListFile(Golden(), rows, taken, 1000), ListFileRead::Read);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(taken, 3u);
    EXPECT_EQ(rows[0].time, L"09:15:02:123");
    EXPECT_EQ(rows[0].source, L"127.0.0.1");
    EXPECT_EQ(rows[0].sourcePort, L"8080");
    EXPECT_EQ(rows[0].destinationPort, L"80");
    EXPECT_EQ(rows[0].protocolName, L"TCP");
    EXPECT_EQ(rows[0].length, 40u);
    EXPECT_EQ(rows[2].protocolName, L"ICMP");
    EXPECT_EQ(rows[2].sourcePort, L"-");

    const std::wstring saved = dir.File(L"saved.csv");
    ASSERT_TRUE(CAPTURE::WritePacketListFile(saved, rows));
    EXPECT_EQ(ReadBytes(saved), golden);

    // Lines ended by LF alone read the same.
    const std::wstring lf = dir.Write(L"lf.csv", Replace(golden, "\r\n", "\n"));
    std::deque<PacketRecord> lfRows;
    ASSERT_EQ(CAPTURE::ReadPacketListFile(lf, lfRows, taken, 1000), ListFileRead::Read);
    ASSERT_EQ(lfRows.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(CAPTURE::PacketListFileLine(lfRows[i]), CAPTURE::PacketListFileLine(rows[i])) << i;
}

TEST(PacketListFile, LinesThatAreNoPacketAreSkippedAndAFileWithoutOneReadsNoRow) {
    TempDir dir;
    struct Case {
        const char* name;
        std::string body;
        ListFileRead result;
        size_t rows;
    };
    const std::vector<Case> cases = {
        {"empty", "", ListFileRead::NoRow, 0},
        {"title only", kTitle + "\r\n", ListFileRead::NoRow, 0},
        {"ten fields", kTitle + "\r\n" + kRow + "\tx\r\n", ListFileRead::NoRow, 0},
        {"eight fields", kTitle + "\r\n" + kRow.substr(0, kRow.rfind('\t')) + "\r\n", ListFileRead::NoRow, 0},
        {"length abc", kTitle + "\r\n" + Replace(kRow, "\t4\t", "\tabc\t") + "\r\n", ListFileRead::NoRow, 0},
        {"bad time", kTitle + "\r\n" + Replace(kRow, "12:00", "32:00") + "\r\n", ListFileRead::NoRow, 0},
        {"one good among bad", kTitle + "\r\n" + kRow + "\tx\r\n" + kRow + "\r\n", ListFileRead::Read, 1},
        {"no last line end", kRow, ListFileRead::Read, 1},
        {"trailing tab", kRow + "\t\r\n", ListFileRead::Read, 1},
    };
    for (const auto& c : cases) {
        const std::wstring path = dir.Write(L"case.csv", c.body);
        std::deque<PacketRecord> rows;
        size_t taken = 0;
        EXPECT_EQ(CAPTURE::ReadPacketListFile(path, rows, taken, 1000), c.result) << c.name;
        EXPECT_EQ(rows.size(), c.rows) << c.name;
    }
    std::deque<PacketRecord> rows;
    size_t taken = 0;
    EXPECT_EQ(CAPTURE::ReadPacketListFile(dir.File(L"missing.csv"), rows, taken, 1000), ListFileRead::OpenFailed);
}

TEST(PacketListFile, ALongFileKeepsItsNewestRowsAndCountsThemAll) {
    TempDir dir;
    std::string body = kTitle + "\r\n";
    for (int i = 0; i < 1500; ++i) {
        body += "12:00:00:000\t127.0.0.1\t80\t127.0.0.2\t";
        body += std::to_string(i);
        body += "\tTCP\t4\t45 00 00 04 \tE...\r\n";
    }
    std::deque<PacketRecord> rows;
    size_t taken = 0;
    ASSERT_EQ(CAPTURE::ReadPacketListFile(dir.Write(L"long.csv", body), rows, taken, 1000), ListFileRead::Read);
    EXPECT_EQ(taken, 1500u);
    ASSERT_EQ(rows.size(), 1000u);
    EXPECT_EQ(rows.front().destinationPort, L"500");
    EXPECT_EQ(rows.back().destinationPort, L"1499");
}

TEST(PacketListFile, AWriteThatCannotReplaceTheFileKeepsTheEarlierOne) {
    TempDir dir;
    const std::wstring target = dir.Write(L"held.csv", "earlier\r\n");
    std::deque<PacketRecord> rows;
    size_t taken = 0;
    ASSERT_EQ(CAPTURE::ReadPacketListFile(Golden(), rows, taken, 1000), ListFileRead::Read);
    {
        // Held open by another program that does not share deletion.
        SYSTEM::UniqueHandle held(CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(held);
        EXPECT_FALSE(CAPTURE::WritePacketListFile(target, rows));
    }
    EXPECT_EQ(ReadBytes(target), "earlier\r\n");
    // No temporary file is left beside it.
    EXPECT_EQ(FilesIn(dir.Path()), 1);
    // Free again, the write goes through.
    EXPECT_TRUE(CAPTURE::WritePacketListFile(target, rows));
    EXPECT_EQ(ReadBytes(target), ReadBytes(Golden()));
}
