// The unattended run's log file: its name, blocks written anew or appended,
// the last block read back, and files that cannot be written.

#include <gtest/gtest.h>

#include <memory>

#include "ResultTestSupport.h"
#include "TestSupport.h"
#include "results/ResultColumns.h"
#include "foundation/StringUtil.h"
#include "foundation/UniqueHandle.h"
#include "results/ResultLogFile.h"

using namespace RESULTLIST;
using TESTS::C;

namespace {

SYSTEMTIME Utc(WORD year, WORD month, WORD day, WORD hour, WORD minute) {
    SYSTEMTIME t{};
    t.wYear = year;
    t.wMonth = month;
    t.wDay = day;
    t.wHour = hour;
    t.wMinute = minute;
    return t;
}

class LogFile : public ::testing::Test {
protected:
    void SetUp() override { TESTS::EnsureResultTables(); }

    std::unique_ptr<SearchResultList> PingList(TESTS::FakeListView& view, std::initializer_list<const wchar_t*> hosts) {
        auto list = std::make_unique<SearchResultList>(&view, 30);
        list->mode = FIND_PING;
        list->InitColumns(TESTS::Shown({DispItemID::IPV4, DispItemID::NET, DispItemID::ICMP}), DispItemTitles());
        for (const wchar_t* host : hosts) {
            auto row = list->AddRow(C(DispItemID::IPV4), host);
            row->Cell(C(DispItemID::ICMP))->SetValue(L"○");
        }
        list->sortDirections[C(DispItemID::IPV4)] = 1;
        list->SortBy(C(DispItemID::IPV4));
        return list;
    }
    TESTS::TempDir dir;
};

}  // namespace

TEST(LogFileName, FolderNameAndDateFollowTheOptions) {
    TESTS::TempDir dir;
    const SYSTEMTIME evening = Utc(2026, 3, 6, 15, 30);  // 2026-03-07 00:30 in UTC+09:00
    struct Case {
        std::wstring folder, name;
        int zone;
        std::wstring expected;
    } cases[] = {
        // No options: the dated name in UTC+09:00, in the program's folder.
        {L"", L"", LogFileOptions::kNoZone, L"C:\\prog\\2026-03-07.log"},
        {L"", L"", 0, L"C:\\prog\\2026-03-06.log"},
        {L"", L"", -600, L"C:\\prog\\2026-03-06.log"},
        // A folder that exists (its trailing backslash kept single).
        {dir.Path(), L"", LogFileOptions::kNoZone, dir.Path() + L"\\2026-03-07.log"},
        {dir.Path() + L"\\", L"run.log", 0, dir.Path() + L"\\run.log"},
        // A folder that does not exist: the program's folder.
        {dir.File(L"missing"), L"run.log", 0, L"C:\\prog\\run.log"},
        // A name that is no plain file name.
        {L"", L"a|b.log", 0, L"C:\\prog\\corvale5.log"},
        {L"", L"sub\\x.log", 0, L"C:\\prog\\corvale5.log"},
    };
    for (const Case& c : cases) {
        LogFileOptions options{L"C:\\prog", c.folder, c.name, c.zone};
        EXPECT_EQ(GetLogModeFilePath(options, &evening), c.expected) << c.folder << L" " << c.name;
    }
    // Without a fixed clock the name is today's in UTC+09:00.
    LogFileOptions options{L"C:\\prog", L"", L"", LogFileOptions::kNoZone};
    SYSTEMTIME now{};
    GetSystemTime(&now);
    const std::wstring path = GetLogModeFilePath(options);
    const std::wstring expected = GetLogModeFilePath(options, &now);
    EXPECT_EQ(path, expected);
    EXPECT_EQ(path.substr(path.size() - 4), L".log");
}

TEST_F(LogFile, WritesABlockAnewOrAppendsOneAndReadsTheLastBlockBack) {
    TESTS::FakeListView view1, view2;
    auto first = PingList(view1, {L"127.0.0.2", L"127.0.0.1"});
    auto second = PingList(view2, {L"127.0.0.9"});
    const std::wstring path = dir.File(L"run.log");
    const std::string block1 = "# IP Search Result\r\nIPV4\tNET\tICMP\r\n127.0.0.1\t\t\x81\x9b\r\n127.0.0.2\t\t\x81\x9b\r\n";
    const std::string block2 = "# IP Search Result\r\nIPV4\tNET\tICMP\r\n127.0.0.9\t\t\x81\x9b\r\n";

    std::wstring error;
    ASSERT_TRUE(SaveLogModeResult(first.get(), false, path, "\t", "", &error)) << error;
    EXPECT_EQ(TESTS::ReadBytes(path), block1);
    // Without append the file holds one block again; with append, two.
    ASSERT_TRUE(SaveLogModeResult(first.get(), false, path, "\t", "", &error)) << error;
    EXPECT_EQ(TESTS::ReadBytes(path), block1);
    ASSERT_TRUE(SaveLogModeResult(second.get(), true, path, "\t", "", &error)) << error;
    EXPECT_EQ(TESTS::ReadBytes(path), block1 + block2);
    // Append to a file that is not there yet creates it.
    const std::wstring fresh = dir.File(L"fresh.log");
    ASSERT_TRUE(SaveLogModeResult(second.get(), true, fresh, "\t", "", &error)) << error;
    EXPECT_EQ(TESTS::ReadBytes(fresh), block2);

    // The last block only, or the whole of a one-block file.
    TESTS::FakeListView view3;
    SearchResultList last(&view3, 30);
    EXPECT_EQ(LoadLogModeResult(&last, {"\t"}, false, true, path, ""), LogLoad::Loaded);
    EXPECT_EQ(last.CountRows(), 1);
    ASSERT_EQ(view3.rows.size(), 1u);
    EXPECT_EQ(view3.rows[0].texts[0], L"127.0.0.9");

    TESTS::FakeListView view4;
    SearchResultList whole(&view4, 30);
    EXPECT_EQ(LoadLogModeResult(&whole, {"\t"}, false, false, dir.Write(L"one.log", block1), ""),
              LogLoad::Loaded);
    EXPECT_EQ(whole.CountRows(), 2);
}

TEST_F(LogFile, MissingFilesAndRouteOnlyLogsLoadNothingWithoutABox) {
    TESTS::FakeListView view;
    SearchResultList list(&view, 30);
    EXPECT_EQ(LoadLogModeResult(&list, {"\t"}, false, true, dir.File(L"none.log"), ""), LogLoad::NoFile);
    const std::wstring route =
        dir.Write(L"route.log", "# Route Search Result\r\nNO\tIPV4\tNET\tTIME\r\n1\t127.0.0.1\t\t1\r\n");
    EXPECT_EQ(LoadLogModeResult(&list, {"\t"}, false, true, route, ""), LogLoad::NoBlock);
    const std::wstring broken = dir.Write(L"broken.log", "# IP Search Result\r\nNOSUCHKEY\r\nx\r\n");
    EXPECT_EQ(LoadLogModeResult(&list, {"\t"}, false, true, broken, ""), LogLoad::Failed);
    EXPECT_EQ(list.CountRows(), 0);
}

TEST_F(LogFile, ALogThatCannotBeWrittenIsReportedAndTheOldOneKept) {
    TESTS::FakeListView view;
    auto list = PingList(view, {L"127.0.0.1"});
    std::wstring error;
    // A folder in the file's place, a folder that is not there, a log held
    // open: each refused with the reason, nothing changed.
    CreateDirectoryW(dir.File(L"dir.log").c_str(), nullptr);
    EXPECT_FALSE(SaveLogModeResult(list.get(), false, dir.File(L"dir.log"), "\t", "", &error));
    EXPECT_EQ(error, L"ファイルの作成に失敗しました。");
    error.clear();
    EXPECT_FALSE(SaveLogModeResult(list.get(), false, dir.File(L"no\\such.log"), "\t", "", &error));
    EXPECT_EQ(error, L"ファイルの作成に失敗しました。");
    // A log another program holds open without sharing.
    const std::wstring locked = dir.Write(L"locked.log", "old");
    {
        SYSTEM::UniqueHandle holder(
            CreateFileW(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(holder);
        error.clear();
        EXPECT_FALSE(SaveLogModeResult(list.get(), true, locked, "\t", "", &error));
        EXPECT_EQ(error, L"ファイルの作成に失敗しました。");
    }
    EXPECT_EQ(TESTS::ReadBytes(locked), "old");
}

// A block whose last row holds the delimiter in a cell: every field of the
// block gets quotes. The rows before it are long past the write buffer when
// that cell comes, so the block is written once more over its first attempt,
// and the block appended to stays behind it untouched.
TEST_F(LogFile, AnAppendedBlockThatNeedsQuotesIsRewrittenBehindTheOldBlocks) {
    TESTS::FakeListView view1, view2;
    auto first = PingList(view1, {L"127.0.0.1"});
    auto second = PingList(view2, {});
    std::string quoted = "# IP Search Result\r\n\"IPV4\"\t\"NET\"\t\"ICMP\"\r\n";
    for (int i = 1; i <= 3000; ++i) {
        const std::wstring address = L"127.1." + std::to_wstring(i / 256) + L"." + std::to_wstring(i % 256);
        auto row = second->AddRow(C(DispItemID::IPV4), address);
        const std::wstring net = i == 3000 ? L"a\tb" : L"host-" + std::to_wstring(i);
        row->Cell(C(DispItemID::NET))->SetValue(net);
        quoted.append("\"").append(STRING::ToUtf8(address)).append("\"\t\"").append(STRING::ToUtf8(net));
        quoted.append("\"\t\"\"\r\n");
    }
    second->SortBy(C(DispItemID::IPV4));
    const std::wstring path = dir.File(L"run.log");
    std::wstring error;
    ASSERT_TRUE(SaveLogModeResult(first.get(), false, path, "\t", "", &error)) << error;
    const std::string block1 = TESTS::ReadBytes(path);
    ASSERT_TRUE(SaveLogModeResult(second.get(), true, path, "\t", "", &error)) << error;
    EXPECT_EQ(TESTS::ReadBytes(path), block1 + quoted);
}
