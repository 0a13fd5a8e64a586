// Result list files: line splitting, save and load through the workers,
// round trips and refused files.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "ResultTestSupport.h"
#include "TestSupport.h"
#include "foundation/ScopeExit.h"
#include "results/ResultColumns.h"
#include "results/ResultListFile.h"
#include "results/ResultListWorkers.h"

using namespace RESULTLIST;
using TESTS::C;

namespace {

using TESTS::ReadBytes;

struct Outcome {
    bool ok = false;
    std::wstring message;
    int sortColumn = -1;
};

class ResultListFiles : public ::testing::Test {
protected:
    void SetUp() override { TESTS::EnsureResultTables(); }

    ResultListOptions Options(const std::string& delimiter, const std::string& quote, Outcome& out) {
        ResultListOptions options;
        options.delimiters = {delimiter};
        options.quote = quote;
        options.finished = [&out](WORKER::ResultListFileWorker& worker) {
            out.ok = worker.Succeeded();
            out.message = worker.Message();
            if (auto* load = dynamic_cast<WORKER::ResultLoadWorker*>(&worker)) out.sortColumn = load->SortColumn();
        };
        return options;
    }
    Outcome Save(SearchResultList& list, const std::wstring& path, const std::string& delimiter,
                 const std::string& quote) {
        Outcome out;
        std::wstring error;
        EXPECT_TRUE(SaveResultList(&list, Options(delimiter, quote, out), path, false, &error)) << error;
        WaitFileWorkers();
        return out;
    }
    Outcome Load(SearchResultList& list, const std::wstring& path, const std::string& delimiter,
                 const std::string& quote) {
        Outcome out;
        EXPECT_TRUE(LoadResultList(&list, Options(delimiter, quote, out), path));
        WaitFileWorkers();
        if (out.ok) list.SortBy(out.sortColumn);
        return out;
    }
    // A ping list with awkward cells.
    std::unique_ptr<SearchResultList> Filled(TESTS::FakeListView& view) {
        auto list = std::make_unique<SearchResultList>(&view, 30);
        list->mode = FIND_PING;
        list->InitColumns(TESTS::Shown({DispItemID::IPV4, DispItemID::NET, DispItemID::COMMENT, DispItemID::ICMP}),
                          DispItemTitles());
        const wchar_t* rows[][3] = {{L"10.0.0.10", L"pc01", L"room 1, \"north\" wing"},
                                    {L"10.0.0.9", L"pc-02", L"it's ; odd\ttab"},
                                    {L"10.0.0.11", L"", L""}};
        for (auto& r : rows) {
            auto row = list->AddRow(C(DispItemID::IPV4), r[0]);
            row->Cell(C(DispItemID::NET))->SetValue(r[1]);
            row->Cell(C(DispItemID::COMMENT))->SetValue(r[2]);
            row->Cell(C(DispItemID::ICMP))->SetValue(L"OK");
        }
        list->sortDirections[C(DispItemID::IPV4)] = 1;
        list->SortBy(C(DispItemID::IPV4));
        return list;
    }
    TESTS::TempDir dir;
};

TEST(ResultListFile, SplitsLinesLikeTheFormatSays) {
    struct Case {
        std::string line;
        std::vector<std::string> delimiters;
        std::string quote;
        bool collapse;
        std::vector<std::string> fields;
    } cases[] = {
        {"a\t\t\tb", {"\t"}, "", true, {"a", "b"}},
        {"a\t\t\tb", {"\t"}, "", false, {"a", "", "", "b"}},
        {"\"x\ty\"z", {"\t"}, "\"", false, {"x\tyz"}},
        {"\"a\"\"b\",\"c,d\"", {","}, "\"", false, {"a\"b", "c,d"}},
        {"'it''s';'x'", {";"}, "'", false, {"it's", "x"}},
        {"a,b,", {","}, "", false, {"a", "b"}},
        {",b", {","}, "", true, {"", "b"}},
        {"a]b^c\\d", {"]", "^", "\\"}, "", false, {"a", "b", "c", "d"}},
        {"a;b,c", {";", ","}, "", false, {"a", "b", "c"}},
        {"", {"\t"}, "", false, {}},
    };
    for (const auto& c : cases) {
        ListFileFormat format{c.delimiters, c.quote, c.collapse};
        std::vector<std::string> fields;
        ASSERT_TRUE(SplitLine(c.line, format, fields)) << c.line;
        EXPECT_EQ(fields, c.fields) << c.line;
    }
    std::vector<std::string> fields;
    EXPECT_FALSE(SplitLine("\"open\tx", ListFileFormat{{"\t"}, "\"", false}, fields));
}

TEST(ResultListFile, ReadsWholeLinesOfAnyLength) {
    TESTS::TempDir dir;
    const std::string longLine(40000, 'x');
    const std::wstring path = dir.Write(L"long.txt", longLine + "\r\nshort\nlast");
    std::FILE* f = nullptr;
    ASSERT_EQ(_wfopen_s(&f, path.c_str(), L"rb"), 0);
    std::string line;
    ASSERT_TRUE(ReadLine(f, line));
    EXPECT_EQ(line, longLine);
    ASSERT_TRUE(ReadLine(f, line));
    EXPECT_EQ(line, "short");
    ASSERT_TRUE(ReadLine(f, line));
    EXPECT_EQ(line, "last");
    EXPECT_FALSE(ReadLine(f, line));
    std::fclose(f);
}

TEST_F(ResultListFiles, SaveLoadSaveGivesTheSameBytes) {
    struct Case {
        std::string delimiter, quote;
    } cases[] = {{"\t", ""}, {",", ""}, {",", "\""}, {";", "'"}, {"\t", "'"}};
    for (const auto& c : cases) {
        TESTS::FakeListView view, view2;
        auto list = Filled(view);
        const std::wstring first = dir.File(L"first.txt"), second = dir.File(L"second.txt");
        ASSERT_TRUE(Save(*list, first, c.delimiter, c.quote).ok);
        SearchResultList loaded(&view2, 30);
        const Outcome load = Load(loaded, first, c.delimiter, c.quote);
        ASSERT_TRUE(load.ok) << c.delimiter << c.quote << "\n" << ReadBytes(first);
        EXPECT_EQ(load.message, L"検索結果一覧を読み込みました。");
        EXPECT_EQ(loaded.CountRows(), 3);
        ASSERT_TRUE(Save(loaded, second, c.delimiter, c.quote).ok);
        EXPECT_EQ(ReadBytes(first), ReadBytes(second)) << c.delimiter << c.quote;
        // Cells come back unchanged.
        EXPECT_EQ(view2.Column(2)[1], L"room 1, \"north\" wing");
    }
}

// A letter or digit typed as the other delimiter can stand in a key ("NET",
// "IPV4", "ICMP") while no cell holds it: the keys are quoted then, and the
// file loads again with the same choice.
TEST_F(ResultListFiles, KeysHoldingTheDelimiterAreQuotedAndTheFileLoadsAgain) {
    struct Case {
        std::string delimiter, quote, keyLine;
    } cases[] = {
        {"E", "", "\"IPV4\"E\"NET\"E\"COMMENT\"E\"ICMP\""},
        {"4", "", "\"IPV4\"4\"NET\"4\"COMMENT\"4\"ICMP\""},
        {"I", "", "\"IPV4\"I\"NET\"I\"COMMENT\"I\"ICMP\""},
        {"X", "", "IPV4XNETXCOMMENTXICMP"},  // in no key and no cell: no quote
        {"E", "'", "'IPV4'E'NET'E'COMMENT'E'ICMP'"},
    };
    for (const auto& c : cases) {
        TESTS::FakeListView view, view2;
        auto list = Filled(view);
        const std::wstring first = dir.File(L"first.txt"), second = dir.File(L"second.txt");
        ASSERT_TRUE(Save(*list, first, c.delimiter, c.quote).ok);
        const std::string bytes = ReadBytes(first);
        EXPECT_EQ(bytes.substr(0, bytes.find("\r\n", 20) + 2), "# IP Search Result\r\n" + c.keyLine + "\r\n");
        SearchResultList loaded(&view2, 30);
        const Outcome load = Load(loaded, first, c.delimiter, c.quote);
        ASSERT_TRUE(load.ok) << c.delimiter << "\n" << bytes;
        EXPECT_EQ(loaded.CountRows(), 3);
        EXPECT_EQ(view2.Column(0), (std::vector<std::wstring>{L"10.0.0.9", L"10.0.0.10", L"10.0.0.11"}));
        EXPECT_EQ(view2.Column(1), (std::vector<std::wstring>{L"pc-02", L"pc01", L""}));
        EXPECT_EQ(view2.Column(2)[1], L"room 1, \"north\" wing");
        ASSERT_TRUE(Save(loaded, second, c.delimiter, c.quote).ok);
        EXPECT_EQ(ReadBytes(second), bytes) << c.delimiter;
    }
}

TEST_F(ResultListFiles, CommaInACellQuotesEveryFieldWithDoubledQuotes) {
    TESTS::FakeListView view;
    auto list = Filled(view);
    const std::wstring path = dir.File(L"comma.csv");
    ASSERT_TRUE(Save(*list, path, ",", "").ok);
    EXPECT_EQ(ReadBytes(path),
              "# IP Search Result\r\n"
              "\"IPV4\",\"NET\",\"COMMENT\",\"ICMP\"\r\n"
              "\"10.0.0.9\",\"pc-02\",\"it's ; odd\ttab\",\"OK\"\r\n"
              "\"10.0.0.10\",\"pc01\",\"room 1, \"\"north\"\" wing\",\"OK\"\r\n"
              "\"10.0.0.11\",\"\",\"\",\"OK\"\r\n");
}

TEST_F(ResultListFiles, ExamplesLoad) {
    TESTS::FakeListView view;
    {
        SearchResultList list(&view, 30);
        const auto path = dir.Write(L"a.txt", "# IP Search Result\r\nIPV4\tNET\r\n10.0.0.1\tpc1\r\n10.0.0.2\tx\ty\r\n10.0.0.3\r\n");
        ASSERT_TRUE(Load(list, path, "\t", "").ok);
        EXPECT_EQ(list.CountRows(), 2);  // the three-field line is skipped
        EXPECT_EQ(view.columns.size(), 2u);
        EXPECT_EQ(view.Column(1), (std::vector<std::wstring>{L"pc1", L""}));
        EXPECT_FALSE(list.zeroPad);
    }
    {
        SearchResultList list(&view, 30);
        const auto path = dir.Write(L"p.txt", "# IP Search Result\nIPV4\n192.168.001.010\n");
        ASSERT_TRUE(Load(list, path, "\t", "").ok);
        EXPECT_TRUE(list.zeroPad);
    }
    {
        SearchResultList list(&view, 30);
        const auto path = dir.Write(L"r.txt", "# Route Search Result\r\nNO\tIPV6\tNET\tTIME\r\n1\tfe80::1\tgw\t1\r\n");
        ASSERT_TRUE(Load(list, path, "\t", "").ok);
        EXPECT_EQ(list.mode, FIND_ROUTE);
        EXPECT_EQ(list.ipType, IPTYPE_V6);
    }
    {
        SearchResultList list(&view, 30);
        const auto path = dir.Write(L"c.txt", "# IP Search Result\r\nIPV4\t\t\tNET\r\n10.0.0.1\t\t\tpc\r\n");
        ListFileFormat f;
        ResultListOptions options;
        options.collapse = true;
        Outcome out;
        options.finished = [&](WORKER::ResultListFileWorker& w) { out.ok = w.Succeeded(); };
        ASSERT_TRUE(LoadResultList(&list, options, path));
        WaitFileWorkers();
        EXPECT_TRUE(out.ok);
    }
}

TEST_F(ResultListFiles, RefusedFilesLeaveNoRows) {
    const char* files[] = {
        "# IP Search Result\r\nipv4\tNET\r\n10.0.0.1\tpc\r\n",            // key in lower case
        "# IP Search Result\r\nIPV4\tNET\tIPV4\r\n10.0.0.1\tpc\r\n",      // a column twice
        "# Route Search Result\r\nNO\tIP\tNET\tTIME\r\n1\t10.0.0.1\tgw\t1\r\n",  // "IP" for the address
        "# Route Search Result\r\nNO\tIPV4\tNET\r\n1\t10.0.0.1\tgw\r\n",   // no TIME
        "# IP Search Result\r\nIPV4\r\nnot an address\r\n",                 // no valid row
        "# IP Search Result\r\n",                                            // no key line
        "",                                                                  // empty file
        "# IP Search Result\r\nIPV4\tNET\r\n10.0.0.1\tpc\r\n\"10.0.0.2\tunclosed\r\n",
    };
    for (const char* bytes : files) {
        TESTS::FakeListView view;
        SearchResultList list(&view, 30);
        const auto path = dir.Write(L"bad.txt", bytes);
        const Outcome out = Load(list, path, "\t", "\"");
        EXPECT_FALSE(out.ok) << bytes;
        EXPECT_EQ(out.message, L"検索結果一覧の読み込みに失敗しました。");
        EXPECT_EQ(TESTS::StoredRows(list.Handle()), 0) << bytes;
        EXPECT_TRUE(view.rows.empty());
    }
    std::wstring error;
    TESTS::FakeListView view;
    SearchResultList list(&view, 30);
    EXPECT_FALSE(LoadResultList(&list, {}, dir.File(L"missing.txt"), &error));
    EXPECT_EQ(error, L"検索結果一覧の読み込みに失敗しました。");
}

TEST_F(ResultListFiles, RowsGoInBatchesOf501) {
    for (int rows : {501, 502}) {
        std::string bytes = "# IP Search Result\r\nIPV4\r\n";
        for (int i = 0; i < rows; ++i) bytes += "10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1) + "\r\n";
        TESTS::FakeListView view;
        SearchResultList list(&view, 30);
        ASSERT_TRUE(Load(list, dir.Write(L"n.txt", bytes), "\t", "").ok);
        EXPECT_EQ(list.CountRows(), rows);
        EXPECT_EQ(list.GetMaxLParam(), rows - 1);
    }
}

TEST_F(ResultListFiles, AFailedSaveKeepsTheEarlierFile) {
    TESTS::FakeListView view;
    auto list = Filled(view);
    const std::wstring path = dir.Write(L"keep.txt", "earlier content\r\n");
    auto* db = SYSTEM::SqliteDb::Instance(L"");
    ASSERT_TRUE(db->Execute(L"ALTER TABLE search_result RENAME TO search_result_away"));
    const Outcome out = Save(*list, path, "\t", "");
    ASSERT_TRUE(db->Execute(L"ALTER TABLE search_result_away RENAME TO search_result"));
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.message, L"ファイルの書込みに失敗しました。");
    EXPECT_EQ(ReadBytes(path), "earlier content\r\n");
    // No temporary file is left beside it.
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((dir.Path() + L"\\*.tmp").c_str(), &data);
    EXPECT_EQ(find, INVALID_HANDLE_VALUE);
    if (find != INVALID_HANDLE_VALUE) FindClose(find);
}

// A cell the window showed but the store refused (here a full disk, made
// by a trigger): the save does not pass the incomplete list off as the
// list, and says why in the trace. Once said, the next save writes what
// the store holds.
TEST_F(ResultListFiles, AWriteTheStoreRefusedFailsTheNextSave) {
    TESTS::TraceCapture trace;
    TESTS::FakeListView view;
    auto list = Filled(view);
    const std::wstring path = dir.Write(L"keep.txt", "earlier content\r\n");
    auto* db = SYSTEM::SqliteDb::Instance(L"");
    ASSERT_TRUE(db->Execute(L"CREATE TEMP TRIGGER refuse_comment BEFORE UPDATE OF comment ON search_result "
                            L"WHEN NEW.comment = 'lost' BEGIN SELECT RAISE(ABORT, 'disk is full'); END"));
    SYSTEM::ScopeExit drop([&] { db->Execute(L"DROP TRIGGER IF EXISTS refuse_comment"); });
    auto row = list->FindRow({{C(DispItemID::IPV4), L"10.0.0.11"}});
    ASSERT_TRUE(row);
    row->Cell(C(DispItemID::COMMENT))->SetValue(L"lost");

    Outcome out = Save(*list, path, "\t", "");
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.message, L"ファイルの書込みに失敗しました。");
    EXPECT_EQ(ReadBytes(path), "earlier content\r\n");
    const std::wstring traced = trace.Text();
    EXPECT_NE(traced.find(L"[WORKER::ResultSaveWorker::exec]"), std::wstring::npos) << traced;
    EXPECT_NE(traced.find(L"1件: "), std::wstring::npos) << traced;
    EXPECT_NE(traced.find(L"disk is full"), std::wstring::npos) << traced;

    out = Save(*list, path, "\t", "");
    EXPECT_TRUE(out.ok);
    const std::string saved = ReadBytes(path);
    EXPECT_NE(saved.find("\"10.0.0.11\"\t\"\"\t\"\"\t\"OK\"\r\n"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("lost"), std::string::npos) << saved;
}

TEST_F(ResultListFiles, LockedTargetIsRefusedBeforeAnythingStarts) {
    TESTS::FakeListView view;
    auto list = Filled(view);
    const std::wstring path = dir.Write(L"locked.txt", "old");
    HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    std::wstring error;
    EXPECT_FALSE(SaveResultList(list.get(), {}, path, false, &error));
    EXPECT_EQ(error, L"ファイルの作成に失敗しました。");
    EXPECT_EQ(RunningFileWorkers(), 0u);
    CloseHandle(held);
    EXPECT_EQ(ReadBytes(path), "old");
}

TEST_F(ResultListFiles, WorkersWaitCancelAndReportDone) {
    TESTS::FakeListView view;
    auto list = Filled(view);
    const std::wstring target = dir.File(L"cancel.txt");
    wchar_t temp[MAX_PATH] = {};
    ASSERT_TRUE(GetTempFileNameW(dir.Path().c_str(), L"cvl", 0, temp));
    WORKER::ResultSaveWorker worker(list.get(), {}, target, temp, false);
    EXPECT_FALSE(worker.IsDone());
    EXPECT_EQ(worker.Wait(0), static_cast<DWORD>(WAIT_TIMEOUT));
    worker.Cancel();
    worker.exec();
    EXPECT_TRUE(worker.IsDone());
    EXPECT_EQ(worker.Wait(0), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(GetFileAttributesW(target.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesW(temp), INVALID_FILE_ATTRIBUTES);

    // Two saves started back to back both finish; the caller is never held.
    Outcome a, b;
    ASSERT_TRUE(SaveResultList(list.get(), Options("\t", "", a), dir.File(L"one.txt"), false));
    ASSERT_TRUE(SaveResultList(list.get(), Options("\t", "", b), dir.File(L"one.txt"), false));
    WaitFileWorkers();
    EXPECT_TRUE(a.ok);
    EXPECT_TRUE(b.ok);
    EXPECT_EQ(RunningFileWorkers(), 0u);
}

}  // namespace

namespace {

TEST_F(ResultListFiles, LineBreaksInCellsComeBackWhole) {
    struct Case {
        std::string delimiter, quote;
        char writtenQuote;  // the quote that the file shows
    } cases[] = {{"\t", "", '"'}, {",", "'", '\''}, {"\"", "", '\''}, {";", "\"", '"'}};
    const wchar_t* comments[] = {L"first\r\nsecond", L"one\nline\nmore", L"carriage\rreturn", L"plain"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.delimiter + c.quote);
        TESTS::FakeListView view, view2;
        SearchResultList list(&view, 30);
        list.mode = FIND_PING;
        list.InitColumns(TESTS::Shown({DispItemID::IPV4, DispItemID::COMMENT}), DispItemTitles());
        int i = 1;
        for (const wchar_t* comment : comments) {
            auto row = list.AddRow(C(DispItemID::IPV4), L"10.0.1." + std::to_wstring(i++));
            row->Cell(C(DispItemID::COMMENT))->SetValue(comment);
        }
        list.sortDirections[C(DispItemID::IPV4)] = 1;
        list.SortBy(C(DispItemID::IPV4));
        const std::wstring first = dir.File(L"breaks1.txt"), second = dir.File(L"breaks2.txt");
        ASSERT_TRUE(Save(list, first, c.delimiter, c.quote).ok);
        const std::string bytes = ReadBytes(first);
        ASSERT_GT(bytes.size(), 40u);
        EXPECT_EQ(bytes.substr(20, 1), std::string(1, c.writtenQuote)) << bytes;
        // Loaded with the format the user chose: a quote that the save added
        // is found on the key line.
        SearchResultList loaded(&view2, 30);
        const Outcome load = Load(loaded, first, c.delimiter, c.quote);
        ASSERT_TRUE(load.ok) << bytes;
        ASSERT_EQ(loaded.CountRows(), 4);
        EXPECT_EQ(view2.Column(1), (std::vector<std::wstring>(std::begin(comments), std::end(comments))));
        ASSERT_TRUE(Save(loaded, second, c.delimiter, c.quote).ok);
        EXPECT_EQ(ReadBytes(second), bytes);
    }
}

TEST_F(ResultListFiles, AnUnclosedQuoteAtTheEndFailsTheLoad) {
    TESTS::FakeListView view;
    SearchResultList list(&view, 30);
    const std::wstring path =
        dir.Write(L"open.txt", "# IP Search Result\r\n\"IPV4\"\t\"COMMENT\"\r\n\"10.0.0.1\"\t\"never\r\nclosed\r\n");
    const Outcome out = Load(list, path, "\t", "");
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(TESTS::StoredRows(list.Handle()), 0);
}

// A list that goes away while its save or load runs stops the worker and
// waits for it; nothing of the list is used afterwards.
TEST_F(ResultListFiles, AListThatGoesAwayStopsItsWorkers) {
    std::string bytes = "# IP Search Result\r\nIPV4\tNET\tCOMMENT\r\n";
    for (int i = 0; i < 60000; ++i)
        bytes += "10." + std::to_string(i / 62500) + "." + std::to_string(i / 250 % 250) + "." +
                 std::to_string(i % 250 + 1) + "\thost" + std::to_string(i) + "\tcomment\r\n";
    const std::wstring big = dir.Write(L"big.txt", bytes);
    for (bool load : {true, false}) {
        SCOPED_TRACE(load ? "load" : "save");
        TESTS::FakeListView view;
        auto list = std::make_unique<SearchResultList>(&view, 30);
        if (!load) {
            Outcome filled;
            ASSERT_TRUE(LoadResultList(list.get(), Options("\t", "", filled), big));
            WaitFileWorkers();
            ASSERT_TRUE(filled.ok);
        }
        const long long handle = list->Handle();
        std::atomic<bool> reported{false}, cancelled{false};
        ResultListOptions options;
        options.finished = [&](WORKER::ResultListFileWorker& worker) {
            cancelled = worker.WasCancelled();
            reported = true;
        };
        const std::wstring target = dir.File(L"never.txt");
        if (load) {
            ASSERT_TRUE(LoadResultList(list.get(), options, big));
        } else {
            ASSERT_TRUE(SaveResultList(list.get(), options, target, false));
        }
        Sleep(20);
        list.reset();
        EXPECT_TRUE(reported);
        EXPECT_TRUE(cancelled);
        EXPECT_EQ(RunningFileWorkers(), 0u);
        EXPECT_EQ(TESTS::StoredRows(handle), 0);
        if (!load) {
            EXPECT_EQ(GetFileAttributesW(target.c_str()), INVALID_FILE_ATTRIBUTES);
        }
    }
}

}  // namespace
