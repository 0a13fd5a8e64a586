// The start-up options, the result schema, the result-window bookkeeping,
// the settings-file switch and the placement arithmetic of the shell.

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "app/MainDlg.h"
#include "app/MainToolbar.h"
#include "app/ResultDatabase.h"
#include "results/ResultSchema.h"
#include "app/ResultWindows.h"
#include "app/SettingsCheck.h"
#include "app/StartupOptions.h"
#include "app/WindowPoint.h"
#include "foundation/ProgramState.h"
#include "foundation/SqliteDb.h"
#include "tools/cmd/CmdTables.h"

using namespace TESTS;

namespace {

struct Parsed {
    bool ok;
    APP::StartupOptions options;
    std::wstring message;
};

Parsed Parse(std::vector<std::wstring> args) {
    args.insert(args.begin(), L"corvale5.exe");
    Parsed p{};
    APP::ResetStartupOptions(p.options, SYSTEM::ProgramFolder());
    p.ok = APP::ParseCommandLine(args, p.options, p.message);
    return p;
}

}  // namespace

TEST(StartupOptions, OptionsAndTheirValues) {
    const std::wstring folder = SYSTEM::ProgramFolder();
    struct Case {
        std::vector<std::wstring> args;
        bool ok;
        int zone;
        bool unattended;
        bool debug;
    };
    const Case cases[] = {
        {{L"/t"}, true, APP::StartupOptions::kNoZone, true, false},
        {{L"-t"}, true, APP::StartupOptions::kNoZone, true, false},
        {{L"/T"}, true, APP::StartupOptions::kNoZone, false, false},
        {{L"/d"}, true, APP::StartupOptions::kNoZone, false, true},
        {{L"/d", L"/t"}, true, APP::StartupOptions::kNoZone, true, true},
        {{L"/i"}, false, 0, false, false},
        {{L"/i", L"-a"}, false, 0, false, false},
        {{L"/z", L"UTC+9"}, true, 540, false, false},
        {{L"/z", L"UTC+9:00"}, true, 540, false, false},
        {{L"/z", L"UTC-3"}, true, -180, false, false},
        {{L"/z", L"JST"}, false, 0, false, false},
        {{L"/z", L"UTC+9:15"}, false, 0, false, false},
        {{L"/f"}, false, 0, false, false},
        {{L"/l", L"a\\b.log"}, false, 0, false, false},
    };
    for (const Case& c : cases) {
        const Parsed p = Parse(c.args);
        SCOPED_TRACE(c.args.front() + L" " + (c.args.size() > 1 ? c.args[1] : L""));
        EXPECT_EQ(p.ok, c.ok);
        if (!c.ok) {
            EXPECT_EQ(p.message, L"起動パラメータに誤りがあります。");
            continue;
        }
        EXPECT_EQ(p.options.zoneMinutes, c.zone);
        EXPECT_EQ(p.options.unattended, c.unattended);
        EXPECT_EQ(p.options.debug, c.debug);
        if (c.debug) {
            EXPECT_EQ(p.options.tracePath, folder + L"\\corvale_debug.log");
        }
    }
}

TEST(StartupOptions, PathsAreCheckedAndATraceNameWithoutFolderLiesInTheProgramFolder) {
    TempDir dir;
    const std::wstring settings = dir.Write(L"my.ini", "[Corvale]\r\n");
    Parsed p = Parse({L"/i", settings, L"/f", dir.Path(), L"/l", L"run.log", L"/a"});
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.options.settingsPath, settings);
    EXPECT_EQ(p.options.logFolder, dir.Path());
    EXPECT_EQ(p.options.logFileName, L"run.log");
    EXPECT_TRUE(p.options.append);

    // A bare "/d" name is a file of the program folder, and so is the
    // database beside it.
    p = Parse({L"/d", L"mytrace.log"});
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.options.tracePath, SYSTEM::ProgramFolder() + L"\\mytrace.log");
    EXPECT_EQ(APP::ResultDatabasePath(p.options), SYSTEM::ProgramFolder() + L"\\corvale.db");
    p = Parse({L"/d", dir.File(L"t.log")});
    EXPECT_EQ(APP::ResultDatabasePath(p.options), dir.File(L"corvale.db"));
    EXPECT_EQ(APP::ResultDatabasePath(Parse({}).options), L"");

    EXPECT_FALSE(Parse({L"/i", dir.File(L"missing.ini")}).ok);
    EXPECT_FALSE(Parse({L"/f", dir.File(L"nofolder")}).ok);
    EXPECT_FALSE(Parse({L"/d", dir.File(L"nofolder\\t.log")}).ok);
}

TEST(StartupOptions, ThePreScanFindsUnattendedAndTraceBeforeABadOption) {
    TempDir dir;
    APP::StartupOptions options;
    APP::ResetStartupOptions(options, SYSTEM::ProgramFolder());
    APP::PreScanCommandLine({L"corvale5.exe", L"/z", L"JST", L"/d", dir.File(L"t.log"), L"/t", L"/i",
                             dir.File(L"missing.ini")},
                            options);
    EXPECT_TRUE(options.unattended);
    EXPECT_TRUE(options.debug);
    EXPECT_EQ(options.tracePath, dir.File(L"t.log"));
    // A settings file that does not exist is left to the full parse.
    EXPECT_EQ(options.settingsPath, SYSTEM::ProgramFolder() + L"\\corvale5.ini");
}

TEST(ResultDatabase, TheSchemaIsLaidOutAgainEmptyAtEveryStart) {
    APP::StartupOptions options;
    APP::ResetStartupOptions(options, SYSTEM::ProgramFolder());
    std::wstring message;
    ASSERT_TRUE(APP::OpenResultDatabase(options, message)) << message;
    SYSTEM::SqliteDb* db = SYSTEM::SqliteDb::Instance(L"");
    ASSERT_TRUE(db->Execute(L"INSERT INTO search_result (handle, lparam, ipv4) VALUES (1, 0, '127.0.0.1')"));
    ASSERT_TRUE(RESULTLIST::CreateResultSchema());
    SYSTEM::SqliteDb::ResultSet rows;
    ASSERT_TRUE(db->Query(L"SELECT COUNT(*) FROM search_result", rows));
    std::vector<std::wstring> row;
    ASSERT_TRUE(rows.Next(row));
    EXPECT_EQ(row[0], L"0");
    ASSERT_TRUE(db->Query(L"SELECT name FROM sqlite_master WHERE type = 'index' ORDER BY name", rows));
    std::vector<std::wstring> names;
    while (rows.Next(row)) names.push_back(row[0]);
    // The command runner's tables come with the result tables.
    const std::vector<std::wstring> expected = {L"result_i_host",      L"result_i_ipv4",      L"result_i_ipv4_sort",
                                                L"result_i_ipv6",      L"result_i_ipv6_sort", L"result_i_mac",
                                                L"result_i_resno",     L"sqlite_autoindex_cmd_action_1",
                                                L"sqlite_autoindex_cmd_command_1", L"sqlite_autoindex_cmd_detail_1",
                                                L"sqlite_autoindex_cmd_param_1", L"sqlite_autoindex_search_result_1",
                                                L"sqlite_autoindex_search_state_1", L"state_i_src_handle",
                                                L"state_i_src_lparam"};
    EXPECT_EQ(names, expected);
    EXPECT_TRUE(CMD::CmdTablesReady(*db));
}

namespace {
class FakeResultWindow : public APP::ResultWindow {
public:
    explicit FakeResultWindow(std::wstring title) : _title(std::move(title)) {}
    std::wstring Title() const override { return _title; }
    HWND MdiChildHandle() const override { return nullptr; }
    int ItemCount() const override { return 0; }
    bool HasSelection() const override { return false; }
    bool CanReacquireMac() const override { return false; }

private:
    std::wstring _title;
};

std::wstring AddWindow(APP::ResultWindowList& list) {
    const std::wstring title = list.NextTitle();
    list.Add(std::make_unique<FakeResultWindow>(title));
    return title;
}
}  // namespace

TEST(ResultWindows, TitlesAreNumberedAndNumbersReusedAsClosingAllows) {
    struct Case {
        const wchar_t* close;
        const wchar_t* next;
    };
    // Windows 1, 2 and 3 open, then one closed: the title of the next one.
    for (const Case& c : {Case{L"検索結果3", L"検索結果3"}, Case{L"検索結果2", L"検索結果4"}}) {
        APP::ResultWindowList list;
        for (int i = 0; i < 3; ++i) AddWindow(list);
        ASSERT_TRUE(list.Remove(c.close));
        EXPECT_EQ(AddWindow(list), c.next);
        while (!list.Windows().empty()) list.Remove(list.Windows().front()->Title());
    }
    APP::ResultWindowList list;
    const std::wstring only = AddWindow(list);
    ASSERT_TRUE(list.Remove(only));
    EXPECT_EQ(AddWindow(list), L"検索結果1");
    list.Remove(L"検索結果1");
}

TEST(ResultWindows, LookupsOfUnknownTitlesNeverInsert) {
    APP::ResultWindowList list;
    EXPECT_EQ(APP::ResultWindows().Find(L"検索結果9"), nullptr);
    EXPECT_FALSE(list.Remove(L"検索結果9"));
    EXPECT_EQ(APP::ResultWindows().Erase(L"検索結果9"), 0u);
    EXPECT_EQ(APP::ResultWindows().Size(), 0u);
    EXPECT_EQ(APP::ResultWindows().FindByChild(nullptr), nullptr);
}

TEST(ShellHelpers, SystemPathsDialogClassAndToolbarTable) {
    wchar_t system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    EXPECT_EQ(SYSTEM::SystemDirectoryPath(L"drivers\\etc\\hosts"), std::wstring(system) + L"\\drivers\\etc\\hosts");
    EXPECT_EQ(SYSTEM::SystemDirectoryPath(L"\\drivers\\etc\\hosts"), std::wstring(system) + L"\\drivers\\etc\\hosts");
    EXPECT_TRUE(MainDlg::IsDialogClass(L"#32770"));
    EXPECT_FALSE(MainDlg::IsDialogClass(L"#32770x"));

    const auto& buttons = APP::MainToolbarButtons();
    ASSERT_EQ(buttons.size(), 23u);
    EXPECT_EQ(buttons[21].command, 2790);
    EXPECT_EQ(buttons[22].command, 2780);
    int separators = 0;
    for (const auto& b : buttons) separators += b.command == -1 ? 1 : 0;
    EXPECT_EQ(separators, 3);
}

TEST(SettingsSwitch, TheSettingsPathChangesOnlyAfterASuccessfulCopy) {
    TempDir dir;
    const std::wstring current = dir.Write(L"current.ini", "[Corvale]\r\nIconSize=1\r\n");
    APP::SetSettingsPath(current);
    EXPECT_THROW(APP::SwitchSettingsByCopy(dir.File(L"nofolder\\copy.ini")), std::wstring);
    EXPECT_EQ(APP::Options().settingsPath, current);

    const std::wstring target = dir.File(L"copy.ini");
    APP::SwitchSettingsByCopy(target);
    EXPECT_EQ(APP::Options().settingsPath, target);
    EXPECT_EQ(ReadBytes(target), ReadBytes(current));
    // The same file again: written in place, no copy needed.
    APP::SwitchSettingsByCopy(target);
    EXPECT_EQ(APP::Options().settingsPath, target);
    APP::SetSettingsPath(SYSTEM::ProgramFile(L"corvale5.ini"));
}

TEST(WindowPlacement, CornersMustLieOnAMonitorElseTheFrameIsFitted) {
    SYSTEM::MonitorLayout layout;
    MONITORINFOEXW monitor{};
    monitor.cbSize = sizeof(monitor);
    monitor.rcMonitor = RECT{0, 0, 1280, 1024};
    layout.monitors.push_back(monitor);
    const int caption = 20;
    EXPECT_TRUE(APP::WindowPoint::CornersOnMonitors(RECT{100, 100, 1060, 850}, layout, caption));
    EXPECT_FALSE(APP::WindowPoint::CornersOnMonitors(RECT{1270, 100, 2230, 850}, layout, caption));
    EXPECT_FALSE(APP::WindowPoint::CornersOnMonitors(RECT{-500, 100, 460, 850}, layout, caption));
    const RECT fitted = APP::WindowPoint::FitInto(RECT{1270, 100, 2230, 850}, monitor.rcMonitor);
    EXPECT_EQ(fitted.right, 1280);
    EXPECT_EQ(fitted.right - fitted.left, 960);
    const RECT shrunk = APP::WindowPoint::FitInto(RECT{-10, -10, 2000, 2000}, monitor.rcMonitor);
    EXPECT_EQ(shrunk.left, 0);
    EXPECT_EQ(shrunk.bottom, 1024);
}
