// Starts the real corvale5.exe under Wine: its main window, the boxes of
// the start-up failures, its exit codes, the result database and the saved
// window position. Each run uses its own settings file and trace folder.

#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <set>

#include "ProgramRun.h"
#include "app/ExitCodes.h"
#include "app/MainDlg.h"
#include "foundation/ProgramState.h"
#include "foundation/SqliteDb.h"
#include "foundation/StringUtil.h"
#include "foundation/window/WindowUtil.h"
#include "resources/resource_ids.h"
#include "window/TestFrame.h"

using namespace TESTS;

namespace {

// A run with a fresh settings file and the debug trace in a temporary
// folder.
struct StartRun {
    TempDir dir;
    std::wstring settings;
    std::wstring trace;

    explicit StartRun(const std::string& settingsLines = "") {
        settings = WriteSettings(dir, settingsLines);
        trace = dir.File(L"trace.log");
    }
    std::vector<std::wstring> Args(std::vector<std::wstring> more = {}) const {
        std::vector<std::wstring> args = {L"/i", settings, L"/d", trace};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
};

// Waits for the main window and its first placement.
HWND WaitReady(ProgramRun& program, const StartRun& run) {
    (void)run;
    HWND frame = program.WaitForWindow(L"Corvale5", L"Corvale5");
    if (!frame) return nullptr;
    // The trace is not polled: a reader holding the file would make the
    // program drop the line it is writing.
    for (int i = 0; i < 400 && !GetPropW(frame, MainDlg::ReadyProperty()); ++i) Sleep(50);
    if (!GetPropW(frame, MainDlg::ReadyProperty())) return nullptr;
    Sleep(200);
    return frame;
}

}  // namespace

TEST(ProgramStart, ShowsTheFrameWithMenuAndToolbarAndTheAboutBox) {
    StartRun run;
    ProgramRun program(run.Args());
    ASSERT_TRUE(program.Started());
    HWND frame = WaitReady(program, run);
    ASSERT_NE(frame, nullptr);

    RECT rc{};
    GetWindowRect(frame, &rc);
    EXPECT_EQ(rc.right - rc.left, 960);
    EXPECT_EQ(rc.bottom - rc.top, 750);

    // The toolbar: 20 buttons and 3 separators; only what works is enabled.
    HWND toolbar = FindWindowExW(frame, nullptr, TOOLBARCLASSNAMEW, nullptr);
    ASSERT_NE(toolbar, nullptr);
    EXPECT_GE(SendMessageW(toolbar, TB_BUTTONCOUNT, 0, 0), 23);
    EXPECT_TRUE(SendMessageW(toolbar, TB_ISBUTTONENABLED, IDT_ABOUT, 0));
    EXPECT_TRUE(SendMessageW(toolbar, TB_ISBUTTONENABLED, IDT_LOAD_SETTINGS, 0));
    EXPECT_TRUE(SendMessageW(toolbar, TB_ISBUTTONENABLED, IDT_SEARCH_SETTINGS, 0));
    EXPECT_TRUE(SendMessageW(toolbar, TB_ISBUTTONENABLED, IDT_OTHER_SETTINGS, 0));
    EXPECT_FALSE(SendMessageW(toolbar, TB_ISBUTTONENABLED, IDT_COMPARE, 0));
    SaveScreenshot(L"corvale5_main.png");

    // The about box, from the toolbar button, with the version resource's
    // product version.
    PostMessageW(frame, WM_COMMAND, IDT_ABOUT, 0);
    HWND about = program.WaitForWindow(L"#32770");
    ASSERT_NE(about, nullptr);
    wchar_t version[64] = {};
    GetDlgItemTextW(about, IDC_VER_VERSION, version, 64);
    EXPECT_STREQ(version, L"" CORVALE_VERSION_TEXT);
    Sleep(300);
    SaveScreenshot(L"corvale5_about.png");
    PostMessageW(about, WM_COMMAND, IDC_VER_CLOSE, 0);
    for (int i = 0; i < 100 && IsWindow(about); ++i) Sleep(50);
    EXPECT_FALSE(IsWindow(about));

    EXPECT_EQ(program.Close(frame), static_cast<DWORD>(APP::EXIT_OK));
}

TEST(ProgramStart, ASecondStartSaysSoAndNeverOpensTheDatabase) {
    StartRun first;
    ProgramRun running(first.Args());
    HWND frame = WaitReady(running, first);
    ASSERT_NE(frame, nullptr);

    StartRun second;
    ProgramRun again(second.Args());
    HWND box = again.WaitForWindow(L"#32770", L"Corvale5");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(ProgramRun::BoxText(box), L"Corvale5が既に起動しています。");
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(again.Wait(), static_cast<DWORD>(APP::EXIT_ALREADY_RUNNING));
    EXPECT_FALSE(FileExists(second.dir.File(L"corvale.db")));

    EXPECT_EQ(running.Close(frame), static_cast<DWORD>(APP::EXIT_OK));
}

TEST(ProgramStart, ABadCommandLineIsShownOrTracedAndEndsWithItsCode) {
    struct Case {
        std::vector<std::wstring> extra;
    };
    for (const Case& c : {Case{{L"/i"}}, Case{{L"/z", L"JST"}}}) {
        StartRun run;
        std::vector<std::wstring> args = {L"/i", run.settings, L"/d", run.trace};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        ProgramRun program(args);
        HWND box = program.WaitForWindow(L"#32770", L"Corvale5");
        ASSERT_NE(box, nullptr) << c.extra.back();
        EXPECT_EQ(ProgramRun::BoxText(box), L"起動パラメータに誤りがあります。");
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        EXPECT_EQ(program.Wait(), static_cast<DWORD>(APP::EXIT_BAD_COMMAND_LINE));
    }
    // Unattended, also when "/t" comes after the bad option: no box, the
    // text goes to the trace.
    StartRun run;
    ProgramRun program({L"/i", run.settings, L"/z", L"JST", L"/d", run.trace, L"/t"});
    EXPECT_EQ(program.Wait(), static_cast<DWORD>(APP::EXIT_BAD_COMMAND_LINE));
    EXPECT_EQ(program.WaitForWindow(L"#32770", L"", 0), nullptr);
    EXPECT_TRUE(WaitForText(run.trace, L"起動パラメータに誤りがあります。", 1000));
}

TEST(ProgramStart, OptionDCreatesTheDatabaseBesideTheTraceWithTheResultTables) {
    StartRun run;
    {
        ProgramRun program(run.Args());
        HWND frame = WaitReady(program, run);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(program.Close(frame), static_cast<DWORD>(APP::EXIT_OK));
    }
    const std::wstring db = run.dir.File(L"corvale.db");
    ASSERT_TRUE(FileExists(db));
    // The result tables and their indexes as they must be, written out here
    // rather than taken from the statements the program runs, so that a
    // change to those statements shows.
    const std::set<std::wstring> expected = {
        L"CREATE TABLE search_result ( handle INT NOT NULL ,lparam INT NOT NULL ,state INT DEFAULT 0 ,ipv4_sort INT "
        L"DEFAULT 0 ,ipv6_sort TEXT DEFAULT '' ,restime_sort INT DEFAULT 0 ,ipv4 TEXT DEFAULT '' ,host TEXT DEFAULT '' "
        L",ipv6 TEXT DEFAULT '' ,mac TEXT DEFAULT '' ,user TEXT DEFAULT '' ,vendor TEXT DEFAULT '' ,os TEXT DEFAULT '' "
        L",ie TEXT DEFAULT '' ,dc TEXT DEFAULT '' ,mastbrows TEXT DEFAULT '' ,virtual TEXT DEFAULT '' ,icmp TEXT "
        L"DEFAULT '' ,domain TEXT DEFAULT '' ,htype TEXT DEFAULT '' ,comment TEXT DEFAULT '' ,date TEXT DEFAULT '' "
        L",resno INT DEFAULT '' ,restime TEXT DEFAULT '' ,PRIMARY KEY( handle ,lparam ) )",
        L"CREATE TABLE search_state ( handle INT NOT NULL ,lparam INT NOT NULL ,src_handle INT,src_lparam INT,state "
        L"INT,PRIMARY KEY( handle ,lparam ) )",
        L"CREATE INDEX result_i_ipv4 ON search_result( ipv4 )",
        L"CREATE INDEX result_i_ipv4_sort ON search_result( ipv4_sort )",
        L"CREATE INDEX result_i_ipv6 ON search_result( ipv6 )",
        L"CREATE INDEX result_i_ipv6_sort ON search_result( ipv6_sort )",
        L"CREATE INDEX result_i_host ON search_result( host )",
        L"CREATE INDEX result_i_mac ON search_result( mac )",
        L"CREATE INDEX result_i_resno ON search_result( resno )",
        L"CREATE INDEX state_i_src_handle ON search_state( src_handle )",
        L"CREATE INDEX state_i_src_lparam ON search_state( src_lparam )",
    };
    std::set<std::wstring> stored;
    {
        SYSTEM::SqliteDb connection(db, SYSTEM::ProgramFolder());
        ASSERT_TRUE(connection.IsReady());
        SYSTEM::SqliteDb::ResultSet rows;
        ASSERT_TRUE(connection.Query(L"SELECT sql FROM sqlite_master WHERE sql IS NOT NULL AND tbl_name IN "
                                     L"('search_result', 'search_state')",
                                     rows));
        std::vector<std::wstring> row;
        while (rows.Next(row)) stored.insert(row[0]);
    }
    EXPECT_EQ(stored, expected);
}

TEST(ProgramStart, ADatabaseThatCannotBeOpenedIsReportedAndEndsWithItsCode) {
    // A folder in the database's place cannot be opened as a database.
    StartRun run;
    CreateDirectoryW(run.dir.File(L"corvale.db").c_str(), nullptr);
    {
        ProgramRun program(run.Args());
        HWND box = program.WaitForWindow(L"#32770", L"Corvale5");
        ASSERT_NE(box, nullptr);
        const std::wstring text = ProgramRun::BoxText(box);
        EXPECT_FALSE(text.empty());
        EXPECT_NE(text, L"データベースの初期化に失敗したため、処理を中止しました。");
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        EXPECT_EQ(program.Wait(), static_cast<DWORD>(APP::EXIT_DATABASE_FAILED));
    }
    ProgramRun unattended(run.Args({L"/t"}));
    EXPECT_EQ(unattended.Wait(), static_cast<DWORD>(APP::EXIT_DATABASE_FAILED));
    EXPECT_TRUE(WaitForText(run.trace, L"データベースの初期化に失敗したため、処理を中止しました。", 1000));
}

TEST(ProgramStart, TheOsCheckPassesUnderWineAndOsCheckNoneSkipsIt) {
    {
        StartRun run;
        ProgramRun program(run.Args());
        HWND frame = WaitReady(program, run);
        ASSERT_NE(frame, nullptr) << STRING::FromAnsi(ReadBytes(run.trace));
        EXPECT_TRUE(WaitForText(run.trace, L"OSのバージョン", 1000));
        EXPECT_EQ(program.Close(frame), static_cast<DWORD>(APP::EXIT_OK));
    }
    StartRun run("OsCheckNone=1\r\n");
    ProgramRun program(run.Args());
    HWND frame = WaitReady(program, run);
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(WaitForText(run.trace, L"OsCheckNone", 1000));
    EXPECT_FALSE(WaitForText(run.trace, L"OSのバージョン", 0));
    EXPECT_EQ(program.Close(frame), static_cast<DWORD>(APP::EXIT_OK));
}

TEST(ProgramStart, TheWindowPositionIsSavedAtCloseAndRestoredAtStart) {
    StartRun run;
    {
        ProgramRun program(run.Args());
        HWND frame = WaitReady(program, run);
        ASSERT_NE(frame, nullptr);
        SetWindowPos(frame, nullptr, 100, 80, 800, 600, SWP_NOZORDER | SWP_NOACTIVATE);
        Sleep(200);
        EXPECT_EQ(program.Close(frame), static_cast<DWORD>(APP::EXIT_OK));
    }
    EXPECT_EQ(GetPrivateProfileIntW(L"WindowPoint", L"X", -1, run.settings.c_str()), 100u);
    EXPECT_EQ(GetPrivateProfileIntW(L"WindowPoint", L"Y", -1, run.settings.c_str()), 80u);
    EXPECT_EQ(GetPrivateProfileIntW(L"WindowPoint", L"W", -1, run.settings.c_str()), 800u);
    EXPECT_EQ(GetPrivateProfileIntW(L"WindowPoint", L"H", -1, run.settings.c_str()), 600u);
    EXPECT_EQ(GetPrivateProfileIntW(L"WindowPoint", L"STYLE", -1, run.settings.c_str()), 0u);

    DeleteFileW(run.trace.c_str());
    ProgramRun program(run.Args());
    HWND frame = WaitReady(program, run);
    ASSERT_NE(frame, nullptr);
    RECT rc{};
    GetWindowRect(frame, &rc);
    EXPECT_EQ(rc.left, 100);
    EXPECT_EQ(rc.top, 80);
    EXPECT_EQ(rc.right - rc.left, 800);
    EXPECT_EQ(rc.bottom - rc.top, 600);
    EXPECT_EQ(program.Close(frame), static_cast<DWORD>(APP::EXIT_OK));
}

TEST(ProgramStart, ASettingsFileThatCannotBeRepairedIsReportedWithItsLineAndEndsTheProgram) {
    // An unknown key needs a rewrite, and a byte that is no text of the
    // code page makes the rewrite unsafe: the box and the trace name the
    // line, so that the user can mend it.
    StartRun run("ThreadMax=300\r\nNoSuchKey=\x81\x20\r\n");
    ProgramRun program(run.Args());
    HWND box = program.WaitForWindow(L"#32770", L"Corvale5");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(ProgramRun::BoxText(box),
              L"設定の読み込みに失敗しました。\n3行目に変換できない文字があります。\nCorvale5を終了します。");
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(program.Wait(), static_cast<DWORD>(APP::EXIT_SETTINGS_UNUSABLE));
    EXPECT_TRUE(WaitForText(run.trace, run.settings + L" 3行目", 1000));
    // Nothing was written: no window position either.
    EXPECT_EQ(GetPrivateProfileIntW(L"WindowPoint", L"W", -1, run.settings.c_str()), static_cast<UINT>(-1));
}

// A saved place is used on the same monitors; after a change of the
// monitors the default place is taken; a maximised window comes back so.
TEST(ProgramStart, SavedPlacesAreUsedOnTheSameMonitorsOnly) {
    SYSTEM::MonitorLayout layout;
    SYSTEM::GetMonitorList(layout);
    const std::string monitors = STRING::ToAnsi(layout.text);
    struct Case {
        std::string section;
        int width, height;
        bool maximised;
    };
    const Case cases[] = {
        {"Monitors=" + monitors + "\r\nX=20\r\nY=30\r\nW=700\r\nH=500\r\nSTYLE=0\r\n", 700, 500, false},
        {"Monitors=0,0,1,1\r\nX=20\r\nY=30\r\nW=700\r\nH=500\r\nSTYLE=0\r\n", 960, 750, false},
        {"Monitors=" + monitors + "\r\nX=20\r\nY=30\r\nW=700\r\nH=500\r\nSTYLE=1\r\n", 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        StartRun run;
        run.dir.Write(L"settings.ini", "[Corvale]\r\n[WindowPoint]\r\n" + c.section);
        ProgramRun program(run.Args());
        HWND frame = WaitReady(program, run);
        ASSERT_NE(frame, nullptr);
        if (c.maximised) {
            EXPECT_TRUE(IsZoomed(frame));
        } else {
            RECT rc{};
            GetWindowRect(frame, &rc);
            EXPECT_EQ(rc.right - rc.left, c.width);
            EXPECT_EQ(rc.bottom - rc.top, c.height);
        }
        EXPECT_EQ(program.Close(frame), static_cast<DWORD>(APP::EXIT_OK));
    }
}

TEST(ProgramStart, AnUnattendedRunShowsNoBoxAndUsesOnlyTheNamedSettingsFile) {
    DeleteFileW(SYSTEM::ProgramFile(L"corvale5.ini").c_str());
    // A search mode that does not exist.
    StartRun run("FindType=3\r\n");
    ProgramRun program(run.Args({L"/t"}));
    EXPECT_EQ(program.Wait(), static_cast<DWORD>(APP::EXIT_SEARCH_SETTINGS_INVALID));
    EXPECT_TRUE(WaitForText(run.trace, L"FindType=3", 1000));
    EXPECT_FALSE(FileExists(SYSTEM::ProgramFile(L"corvale5.ini")));
}
