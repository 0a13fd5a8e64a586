// The search command and the unattended run: corvale5.exe "/t" searches
// 127.0.0.1-127.0.0.254, writes its log file and ends by itself; failures
// end with their own code and the reason in the trace; the search command
// fills a result window.

#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <thread>
#include <optional>

#include "foundation/ServiceSlot.h"
#include "MainWindowRun.h"
#include "ProgramRun.h"
#include "TestSupport.h"
#include "app/ExitCodes.h"
#include "app/MainDlg.h"
#include "results/ResultSchema.h"
#include "foundation/ProgramState.h"
#include "foundation/ScopeExit.h"
#include "foundation/SqliteDb.h"
#include "foundation/StringUtil.h"
#include "foundation/TimeText.h"
#include "results/SearchResultDlg.h"
#include "results/StoreConnection.h"
#include "settings/SelConf.h"
#include "settings/ValueTree.h"
#include "window/TestFrame.h"

using namespace TESTS;

namespace {

constexpr DWORD kRunTime = 180000;

// Settings of a ping search over a loopback range, names off.
std::string PingSettings(const std::string& range, const std::string& more = "") {
    return "FindType=1\r\nThreadMax=64\r\nLineMax=256\r\n" + more +
           "[IpSearch]\r\nIPTYPE=0\r\nDNS=0\r\nPingTimeOut=1000\r\nPingInterval=0\r\n"
           "[SearchRange]\r\nRngeIpv4_1=0," +
           range + "\r\n";
}

std::vector<std::string> Lines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::istringstream in(bytes);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
        out.push_back(line.substr(start, tab - start));
    out.push_back(line.substr(start));
    return out;
}

// One block of a log: header, key line, one row per address of
// 127.0.0.first-127.0.0.last in order, each answering ("○" in ICMP).
void ExpectBlock(const std::vector<std::string>& lines, size_t at, int first, int last) {
    ASSERT_GE(lines.size(), at + 2 + static_cast<size_t>(last - first + 1));
    EXPECT_EQ(lines[at], "# IP Search Result");
    const std::vector<std::string> keys = Fields(lines[at + 1]);
    ASSERT_FALSE(keys.empty());
    EXPECT_EQ(keys[0], "IPV4");
    size_t icmp = keys.size();
    for (size_t i = 0; i < keys.size(); ++i)
        if (keys[i] == "ICMP") icmp = i;
    ASSERT_LT(icmp, keys.size()) << lines[at + 1];
    for (int n = first; n <= last; ++n) {
        const std::vector<std::string> fields = Fields(lines[at + 2 + (n - first)]);
        ASSERT_EQ(fields.size(), keys.size()) << n;
        EXPECT_EQ(fields[0], "127.0.0." + std::to_string(n));
        EXPECT_EQ(STRING::FromAnsi(fields[icmp]), L"○") << n;
    }
}

struct UnattendedRun {
    TempDir dir;
    std::wstring settings;
    std::wstring trace;
    explicit UnattendedRun(const std::string& lines) {
        settings = WriteSettings(dir, lines);
        trace = dir.File(L"trace.log");
    }
    // Runs "/t" with the extra options; the exit code.
    DWORD Run(std::vector<std::wstring> more) {
        std::vector<std::wstring> args = {L"/i", settings, L"/d", trace, L"/t", L"/f", dir.Path()};
        args.insert(args.end(), more.begin(), more.end());
        ProgramRun program(args);
        if (!program.Started()) return STILL_ACTIVE;
        return program.Wait(kRunTime);
    }
    std::wstring Trace() const { return STRING::FromAnsi(ReadBytes(trace)); }
};

}  // namespace

TEST(UnattendedRun, SearchesWritesTheLogAndAppendsWithOptionA) {
    UnattendedRun run(PingSettings("127.0.0.1-127.0.0.254"));
    ASSERT_EQ(run.Run({L"/l", L"run.log"}), static_cast<DWORD>(APP::EXIT_OK)) << run.Trace();
    const std::wstring log = run.dir.File(L"run.log");
    std::vector<std::string> lines = Lines(ReadBytes(log));
    ASSERT_EQ(lines.size(), 256u) << run.Trace();
    ExpectBlock(lines, 0, 1, 254);
    // The search settings are not written back by an unattended run.
    EXPECT_EQ(ReadBytes(run.settings).find("[ListViewOrder]"), std::string::npos);

    // "/a": a second block after the first.
    ASSERT_EQ(run.Run({L"/l", L"run.log", L"/a"}), static_cast<DWORD>(APP::EXIT_OK)) << run.Trace();
    lines = Lines(ReadBytes(log));
    ASSERT_EQ(lines.size(), 512u);
    ExpectBlock(lines, 0, 1, 254);
    ExpectBlock(lines, 256, 1, 254);

    // Without "/a" the file holds one block again.
    ASSERT_EQ(run.Run({L"/l", L"run.log"}), static_cast<DWORD>(APP::EXIT_OK));
    EXPECT_EQ(Lines(ReadBytes(log)).size(), 256u);
}

TEST(UnattendedRun, WithAddResultTheSecondRunLoadsTheFirstAndTheDatedNameIsUsed) {
    UnattendedRun first(PingSettings("127.0.0.1-127.0.0.5"));
    // Without "/l" the log is named by the date in the "/z" zone.
    ASSERT_EQ(first.Run({L"/z", L"UTC"}), static_cast<DWORD>(APP::EXIT_OK)) << first.Trace();
    const std::wstring dated = first.dir.File(SYSTEM::GetUtcTimeText(0, L"%d-%02d-%02d") + L".log");
    ASSERT_TRUE(FileExists(dated)) << first.Trace();
    ExpectBlock(Lines(ReadBytes(dated)), 0, 1, 5);

    // The next run adds 127.0.0.6-10 to the rows of the previous log.
    WriteSettings(first.dir, PingSettings("127.0.0.6-127.0.0.10", "AddResult=1\r\n"));
    ASSERT_EQ(first.Run({L"/z", L"UTC"}), static_cast<DWORD>(APP::EXIT_OK)) << first.Trace();
    const std::vector<std::string> lines = Lines(ReadBytes(dated));
    ASSERT_EQ(lines.size(), 12u);
    ExpectBlock(lines, 0, 1, 10);
}

TEST(UnattendedRun, FailuresEndWithTheirCodeAndTheReasonInTheTraceWithoutABox) {
    struct Case {
        std::string settings;
        std::vector<std::wstring> options;
        APP::ExitCode code;
        std::wstring reason;
    };
    const Case cases[] = {
        // A range the settings check refuses: no search, the file untouched.
        {PingSettings("127.0.0.1-127.0.0.abc"), {L"/l", L"run.log"}, APP::EXIT_SEARCH_SETTINGS_INVALID,
         L"無効な設定 [SearchRange] RngeIpv4_1=0,127.0.0.1-127.0.0.abc"},
        // Search ranges that do not meet: nothing to search.
        {PingSettings("127.0.0.1-127.0.0.5", "") + "RngeIpv4_2=0,127.0.1.1-127.0.1.5\r\n", {L"/l", L"run.log"},
         APP::EXIT_SEARCH_SETTINGS_INVALID, L"検索範囲"},
        // A search mode that does not exist.
        {"FindType=3\r\n", {L"/l", L"run.log"}, APP::EXIT_SEARCH_SETTINGS_INVALID, L"FindType=3"},
        // A log that cannot be created.
        {PingSettings("127.0.0.1-127.0.0.3"), {L"/l", L"dir.log"}, APP::EXIT_LOG_FAILED,
         L"ファイルの作成に失敗しました。"},
    };
    for (const Case& c : cases) {
        UnattendedRun run(c.settings);
        CreateDirectoryW(run.dir.File(L"dir.log").c_str(), nullptr);
        EXPECT_EQ(run.Run(c.options), static_cast<DWORD>(c.code)) << STRING::ToUtf8(c.reason);
        EXPECT_NE(run.Trace().find(c.reason), std::wstring::npos) << run.Trace();
        EXPECT_FALSE(FileExists(run.dir.File(L"run.log")));
        // A refused setting stays as the user wrote it, not commented out.
        const std::string after = ReadBytes(run.settings);
        EXPECT_EQ(after.find(";Rnge"), std::string::npos) << after;
        EXPECT_EQ(after.find("[ListViewOrder]"), std::string::npos) << after;
    }
}

TEST(SearchCommand, APingSearchFillsANewResultWindow) {
    ASSERT_TRUE(RESULTLIST::CreateResultSchema());
    TempDir dir;
    // The answer column second, so that the picture shows it.
    const std::wstring settings = WriteSettings(
        dir, PingSettings("127.0.0.1-127.0.0.254") + "[ListViewOrder]\r\norder1=IPV4,ICMP,NET,MAC,MAKER,DATE\r\n");
    bool checked = false;
    RunMainWindow(settings, [&](HWND frame) {
        checked = true;
        MainDlg* main = MainDlg::Instance();
        SelConf conf(LoadIniAsObjectVar(settings));
        EXPECT_TRUE(main->FindNet(conf));
        auto* window = dynamic_cast<SearchResultDlg*>(main->Results().Last());
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->Title(), L"検索結果1");
        EXPECT_EQ(window->List()->CountRows(), 254);
        EXPECT_EQ(window->ItemCount(), 254);
        // Every shown row answered.
        HWND list = window->ListHandle();
        const int icmp = window->List()->positions[11];
        EXPECT_EQ(icmp, 1);
        for (int item = 0; item < 254; item += 37) EXPECT_EQ(ListItemText(list, item, icmp), L"○") << item;
        // The windows are enabled again and the settings file keeps the range.
        EXPECT_TRUE(IsWindowEnabled(window->MdiChildHandle()));
        SendMessageW(GetParent(window->MdiChildHandle()), WM_MDIMAXIMIZE,
                     reinterpret_cast<WPARAM>(window->MdiChildHandle()), 0);
        PumpMessages(300);
        SaveScreenshot(L"corvale5_ping_search.png");
        (void)frame;
    });
    EXPECT_TRUE(checked);
    EXPECT_NE(STRING::FromAnsi(ReadBytes(settings)).find(L"127.0.0.1-127.0.0.254"), std::wstring::npos);
}

TEST(SearchCommand, NoSearchWithoutNetworkAndASilentEndForAnUnknownMode) {
    ASSERT_TRUE(RESULTLIST::CreateResultSchema());
    TempDir dir;
    const std::wstring settings = WriteSettings(dir, PingSettings("127.0.0.1-127.0.0.3"));
    RunMainWindow(settings, [&](HWND) {
        MainDlg* main = MainDlg::Instance();
        TraceCapture trace;
        // Unattended, so that the messages go to the trace.
        SYSTEM::SetUnattended(true);
        std::optional<SYSTEM::ScopedSlot<MainDlg::NetworkCheckSlot>> noNetwork(std::in_place, [] { return false; });
        SelConf conf(LoadIniAsObjectVar(settings));
        EXPECT_FALSE(main->FindNet(conf));
        noNetwork.reset();
        EXPECT_NE(trace.Text().find(L"Network is not alived."), std::wstring::npos);
        EXPECT_NE(trace.Text().find(L"ネットワークに到達できません。"), std::wstring::npos);

        // A mode number outside the three (the settings check refuses it)
        // ends the command with the factory's trace line and no message.
        trace.Clear();
        conf.FindType()->Value() = static_cast<::FindType>(3);
        EXPECT_FALSE(main->FindNet(conf));
        EXPECT_NE(trace.Text().find(L"FindType=3"), std::wstring::npos);
        EXPECT_EQ(trace.Text().find(L"この版では利用できません"), std::wstring::npos) << trace.Text();
        SYSTEM::SetUnattended(false);
        // No result window was prepared for either.
        EXPECT_EQ(main->Results().Windows().size(), 0u);
    });
}

TEST(SearchCommand, AddResultReusesTheWindowAndMoreRowsThanAPageAreAnnounced) {
    ASSERT_TRUE(RESULTLIST::CreateResultSchema());
    TempDir dir;
    const std::wstring settings = WriteSettings(dir, PingSettings("127.0.0.1-127.0.0.2", "AddResult=1\r\n"));
    RunMainWindow(settings, [&](HWND) {
        MainDlg* main = MainDlg::Instance();
        TraceCapture trace;
        SYSTEM::SetUnattended(true);  // the announcement goes to the trace
        SelConf conf(LoadIniAsObjectVar(settings));
        conf.LineMax()->Value() = 2;
        EXPECT_TRUE(main->FindNet(conf));
        // Exactly one page: nothing to announce.
        EXPECT_EQ(trace.Text().find(L"ページあたりの表示可能な行数"), std::wstring::npos);

        // A route list is never reused; the ping list is, and keeps its rows.
        SearchResultDlg* route = main->NewResultWindow(30);
        ASSERT_NE(route, nullptr);
        route->List()->mode = 2;
        conf.SearchRange(IPTYPE_IPV4)->Value() = {{0, L"127.0.0.3"}};
        EXPECT_TRUE(main->FindNet(conf));
        SYSTEM::SetUnattended(false);
        auto* first = dynamic_cast<SearchResultDlg*>(APP::ResultWindows().Find(L"検索結果1"));
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->List()->CountRows(), 3);
        EXPECT_EQ(main->Results().Windows().size(), 2u);
        EXPECT_NE(trace.Text().find(L"検索結果のIPアドレス数が１ページあたりの表示可能な行数(2件)を超えています。"),
                  std::wstring::npos)
            << trace.Text();
    });
}

namespace {

BOOL CALLBACK FindMessageBox(HWND hwnd, LPARAM param) {
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    wchar_t cls[16] = {};
    GetClassNameW(hwnd, cls, 16);
    if (pid != GetCurrentProcessId() || !IsWindowVisible(hwnd) || std::wstring(cls) != L"#32770") return TRUE;
    if (GetDlgItem(hwnd, 0xFFFF) == nullptr) return TRUE;  // not a message box
    *reinterpret_cast<HWND*>(param) = hwnd;
    return FALSE;
}

// Answers the next message box of this process with the button, from a
// thread of its own; the box's text is kept.
class BoxAnswer {
public:
    explicit BoxAnswer(int button) {
        _thread = std::thread([this, button] {
            for (int i = 0; i < 400 && !_stop; ++i) {
                HWND box = nullptr;
                EnumWindows(FindMessageBox, reinterpret_cast<LPARAM>(&box));
                if (box) {
                    text = ProgramRun::BoxText(box);
                    PostMessageW(box, WM_COMMAND, button, 0);
                    return;
                }
                Sleep(50);
            }
        });
    }
    ~BoxAnswer() {
        _stop = true;
        if (_thread.joinable()) _thread.join();
    }
    std::wstring text;

private:
    std::thread _thread;
    std::atomic<bool> _stop{false};
};

}  // namespace

TEST(SearchCommand, ChangedDisplayItemsAreSavedOnlyWhenTheUserSaysYes) {
    ASSERT_TRUE(RESULTLIST::CreateResultSchema());
    struct Case {
        int button;
        bool searched;
        bool newOrderSaved;
    } cases[] = {{IDYES, true, true}, {IDNO, true, false}, {IDCANCEL, false, false}};
    for (const Case& c : cases) {
        TempDir dir;
        const std::wstring settings = WriteSettings(
            dir, PingSettings("127.0.0.1-127.0.0.2") + "[ListViewOrder]\r\norder1=IPV4,ICMP,NET\r\n");
        RunMainWindow(settings, [&](HWND) {
            MainDlg* main = MainDlg::Instance();
            SelConf conf(LoadIniAsObjectVar(settings));
            conf.ListViewOrder()->Value() = {{L"order2", {DispItemID::IPV4, DispItemID::ICMP}}};
            conf.IsDispChanged()->Value() = true;
            BoxAnswer answer(c.button);
            EXPECT_TRUE(main->FindNet(conf));
            EXPECT_EQ(answer.text, L"表示項目が変更されています。\n設定を保存しますか？");
            EXPECT_EQ(main->Results().Windows().size(), c.searched ? 1u : 0u) << c.button;
        });
        const std::string file = ReadBytes(settings);
        EXPECT_EQ(file.find("order2=IPV4,ICMP") != std::string::npos, c.newOrderSaved) << c.button << file;
        EXPECT_EQ(file.find("order1=IPV4,ICMP,NET") != std::string::npos, !c.newOrderSaved) << c.button << file;
    }
}

namespace {

// Answers every message box of this process with OK, from a thread of its
// own, and keeps their texts.
class BoxCounter {
public:
    BoxCounter() {
        _thread = std::thread([this] {
            HWND last = nullptr;
            while (!_stop) {
                HWND box = nullptr;
                EnumWindows(FindMessageBox, reinterpret_cast<LPARAM>(&box));
                if (box && box != last) {
                    last = box;
                    _texts.push_back(ProgramRun::BoxText(box));
                    PostMessageW(box, WM_COMMAND, IDOK, 0);
                }
                Sleep(50);
            }
        });
    }
    ~BoxCounter() { Stop(); }
    // The texts of the boxes answered so far.
    std::vector<std::wstring> Stop() {
        _stop = true;
        if (_thread.joinable()) _thread.join();
        return _texts;
    }

private:
    std::thread _thread;
    std::atomic<bool> _stop{false};
    std::vector<std::wstring> _texts;
};

const wchar_t* const kNotStored = L"検索結果の一部をデータベースに書き込めませんでした。";

}  // namespace

// A full result database: part of the sweep's rows cannot be stored. The
// search still ends, the window shows what the store holds, and one box (not
// one per row) says that rows are missing and why.
TEST(SearchCommand, RowsThatCannotBeStoredAreReportedInOneBox) {
    ASSERT_TRUE(RESULTLIST::CreateResultSchema());
    TempDir dir;
    const std::wstring settings = WriteSettings(dir, PingSettings("127.0.0.1-127.0.0.254"));
    bool checked = false;
    RunMainWindow(settings, [&](HWND) {
        checked = true;
        MainDlg* main = MainDlg::Instance();
        SYSTEM::SqliteDb* db = SYSTEM::SqliteDb::Instance(L"");
        // Not one page more than the database has now.
        ASSERT_TRUE(db->Execute(L"PRAGMA max_page_count = 1"));
        SYSTEM::ScopeExit room([db] { db->Execute(L"PRAGMA max_page_count = 1073741823"); });
        BoxCounter boxes;
        SelConf conf(LoadIniAsObjectVar(settings));
        EXPECT_FALSE(main->FindNet(conf));
        const std::vector<std::wstring> texts = boxes.Stop();
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].rfind(kNotStored, 0), 0u) << texts[0];
        EXPECT_NE(texts[0].find(L"full"), std::wstring::npos) << texts[0];
        auto* window = dynamic_cast<SearchResultDlg*>(main->Results().Last());
        ASSERT_NE(window, nullptr);
        const int rows = window->List()->CountRows();
        EXPECT_LT(rows, 254);
        EXPECT_EQ(window->ItemCount(), rows);
        EXPECT_TRUE(IsWindowEnabled(window->MdiChildHandle()));
    });
    EXPECT_TRUE(checked);
}

// Rows that cannot be stored end an unattended run with code 9 and the
// database's reason in the trace; the log file is left unwritten.
TEST(UnattendedRun, RowsThatCannotBeStoredEndTheRunWithCodeNineAndNoLog) {
    ASSERT_TRUE(RESULTLIST::CreateResultSchema());
    TempDir dir;
    const std::wstring settings = WriteSettings(dir, PingSettings("127.0.0.1-127.0.0.20"));
    const std::wstring log = dir.File(L"run.log");
    SYSTEM::SqliteDb* db = SYSTEM::SqliteDb::Instance(L"");
    // The store's connection settings first: setting where temporary
    // objects live drops the temporary triggers made before.
    RESULTLIST::PrepareStoreConnection(db);
    auto dropTriggers = [db] {
        db->Execute(L"DROP TRIGGER IF EXISTS refuse_insert");
        db->Execute(L"DROP TRIGGER IF EXISTS refuse_update");
    };
    SYSTEM::ScopeExit drop(dropTriggers);
    // The row of 127.0.0.7 is refused, however its cells arrive.
    for (const wchar_t* kind : {L"insert", L"update"})
        ASSERT_TRUE(db->Execute(std::wstring(L"CREATE TEMP TRIGGER refuse_") + kind + L" BEFORE " + kind +
                                L" ON search_result WHEN NEW.ipv4 = '127.0.0.7' BEGIN SELECT RAISE(ABORT, "
                                L"'no room for 127.0.0.7'); END"));
    {
        TraceCapture trace;
        EXPECT_EQ(RunUnattended(settings, dir.Path(), L"run.log"), APP::EXIT_SEARCH_FAILED);
        const std::wstring text = trace.Text();
        EXPECT_NE(text.find(L"no room for 127.0.0.7"), std::wstring::npos) << text;
        EXPECT_NE(text.find(kNotStored), std::wstring::npos) << text;
        EXPECT_FALSE(FileExists(log));
    }
    // Without the fault the same run writes its log and ends with 0.
    dropTriggers();
    EXPECT_EQ(RunUnattended(settings, dir.Path(), L"run.log"), APP::EXIT_OK);
    ExpectBlock(Lines(ReadBytes(log)), 0, 1, 20);
}
