// The log-mode window opened from the main window: its modes and enabling
// rules, the input checks and their texts, the close question, a created
// task listed at once, the shortcut's arguments, the task search with the
// prefix's own schtasks, and what the user does while a slow search runs.

#include <windows.h>
#include <shlobj.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "FakeSchtasks.h"
#include "MainWindowRun.h"
#include "ProgramRun.h"
#include "TestSupport.h"
#include "app/LogmodeDlg.h"
#include "app/MainDlg.h"
#include "app/MainToolbar.h"
#include "foundation/ShellUtil.h"
#include "foundation/ProgramState.h"
#include "foundation/ScopeExit.h"
#include "foundation/UniqueHandle.h"
#include "foundation/window/EnterKey.h"
#include "foundation/window/OpenFileDlg.h"
#include "foundation/window/Window.h"
#include "foundation/window/WindowUtil.h"
#include "resources/logmode_ids.h"
#include "resources/resource_ids.h"
#include "settings/DisplayItems.h"
#include "window/TestFrame.h"

using namespace TESTS;

namespace {

const wchar_t kTitle[] = L"ログモード起動時の設定";
const wchar_t kNameError[] =
    L"タスクスケジューラのタスク名の入力内容に誤りがあります。\r\n使用できない文字や、文字数(1～221文字)を確認してください。";
const wchar_t kSetQuestion[] = L"タスクスケジューラに設定します。\nよろしいですか？";

bool g_enterDown = false;
bool FakeEnter() { return g_enterDown; }

// Answers every message box this thread shows while it lives: questions
// with the given button, the others with OK; keeps their texts.
class BoxAnswerer {
public:
    explicit BoxAnswerer(int questionButton = IDNO) {
        g_self = this;
        _button = questionButton;
        _timer = SetTimer(nullptr, 0, 40, &BoxAnswerer::_tick);
    }
    ~BoxAnswerer() {
        KillTimer(nullptr, _timer);
        g_self = nullptr;
    }
    std::vector<std::wstring> texts;
    std::vector<std::wstring> captions;
    std::wstring screenshot;

private:
    static void CALLBACK _tick(HWND, UINT, UINT_PTR, DWORD) {
        BoxAnswerer* self = g_self;
        HWND box = ShownBox();
        if (!self || !box) return;
        const std::wstring text = SYSTEM::GetWindowTextString(GetDlgItem(box, 0xFFFF));
        if (!self->texts.empty() && self->texts.back() == text && self->_last == box) return;
        self->_last = box;
        self->texts.push_back(text);
        self->captions.push_back(SYSTEM::GetWindowTextString(box));
        if (!self->screenshot.empty()) {
            RedrawWindow(nullptr, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
            SaveScreenshot(self->screenshot);
            self->screenshot.clear();
        }
        const bool question = GetDlgItem(box, IDYES) != nullptr;
        PostMessageW(box, WM_COMMAND, static_cast<WPARAM>(question ? self->_button : IDOK), 0);
    }
    static BoxAnswerer* g_self;
    UINT_PTR _timer = 0;
    int _button = IDNO;
    HWND _last = nullptr;
};
BoxAnswerer* BoxAnswerer::g_self = nullptr;

class RecordingShell : public SYSTEM::ShellApi {
public:
    bool Open(const std::wstring& program, const std::wstring&) override {
        opened.push_back(program);
        return true;
    }
    std::vector<std::wstring> opened;
};

void Pump(DWORD milliseconds) { PumpMessages(milliseconds); }

// Opens the window from the main window's command and waits for its search.
HWND OpenLogmode(HWND frame) {
    SendMessageW(frame, WM_COMMAND, IDM_LOG_MODE, 0);
    Pump(100);
    HWND child = FindWindowExW(WINDOW::GetMdiClient(), nullptr, L"IDD_LOG", kTitle);
    if (!child) return nullptr;
    LogmodeDlg::Current()->WaitSearch();
    Pump(50);
    return child;
}

HWND Dialog() { return LogmodeDlg::Current()->GetDialogHandle(); }
HWND Item(int id) { return GetDlgItem(Dialog(), id); }
bool Enabled(int id) { return IsWindowEnabled(Item(id)) != FALSE; }
bool Visible(int id) { return IsWindowVisible(Item(id)) != FALSE; }
void Click(int id) {
    SendMessageW(Item(id), BM_CLICK, 0, 0);
    Pump(30);
}
void SetText(int id, const std::wstring& text) { SetWindowTextW(Item(id), text.c_str()); }
std::wstring Text(int id) { return SYSTEM::GetWindowTextString(Item(id)); }

// The settings controls the enabling rule switches (a few of them).
bool SettingsEnabled() {
    return Enabled(IDC_LOG_FOLDER) && Enabled(IDC_LOG_SETTINGS_FILE) && Enabled(IDC_LOG_SET_TASK) &&
           Enabled(IDC_LOG_SHORTCUT);
}
bool SettingsDisabled() {
    return !Enabled(IDC_LOG_FOLDER) && !Enabled(IDC_LOG_SETTINGS_FILE) && !Enabled(IDC_LOG_SET_TASK) &&
           !Enabled(IDC_LOG_SHORTCUT) && !Enabled(IDC_LOG_FILE_NAME);
}

FakeSchtasks::Reply Success() { return {L"成功: スケジュール タスクは正しく作成されました。\r\n", 0, true}; }

// The search's listing of every task, and one task of the program in it.
const wchar_t kListing[] = L"/query /fo csv /v /nh";
FakeSchtasks::Reply DailyListed() {
    return {L"\"HOST\",\"\\Corvale5\\daily\",\"3\",\"4\",\"5\",\"6\",\"7\",\"8\",\"9\"\r\n", 0, true};
}
bool QueriesTask(const std::wstring& arguments) { return arguments.find(L"/query /xml") == 0; }
// The task "daily": corvale5.exe in `programFolder`, its log in `logFolder`.
FakeSchtasks::Reply DailyTask(const std::wstring& programFolder, const std::wstring& logFolder) {
    std::wstring xml =
        L"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<Task version=\"1.2\">\r\n"
        L"  <Actions Context=\"Author\">\r\n    <Exec>\r\n";
    xml += L"      <Command>\"" + programFolder + L"\\corvale5.exe\"</Command>\r\n";
    xml += L"      <Arguments>-t -a -f &quot;" + logFolder + L"&quot; -z UTC+5:30</Arguments>\r\n";
    xml += L"    </Exec>\r\n  </Actions>\r\n</Task>\r\n";
    return {xml, 0, true};
}
// How long the system's schtasks takes on a busy machine to list the tasks
// and to create one.
constexpr DWORD kListingMs = 1000;
constexpr DWORD kCreateMs = 1500;

// Ends the test program when the window's thread is not back in time: a
// hang of the thread the test runs on cannot fail the test any other way.
class HangGuard {
public:
    HangGuard(std::string step, DWORD milliseconds) : _back(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
        _watch = std::thread([this, step = std::move(step), milliseconds] {
            if (WaitForSingleObject(_back.get(), milliseconds) != WAIT_TIMEOUT) return;
            std::fprintf(stderr, "hangs: %s\n", step.c_str());
            std::fflush(stderr);
            TerminateProcess(GetCurrentProcess(), 3);
        });
    }
    ~HangGuard() {
        SetEvent(_back.get());
        _watch.join();
    }
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;

private:
    SYSTEM::UniqueHandle _back;
    std::thread _watch;
};

}  // namespace

// With Wine's own schtasks (its listing is empty): new-task mode, the
// rules, and existing-task mode without tasks.
TEST(LogmodeWindow, OpensFromTheMainWindowWithItsRules) {
    TempDir dir;
    const std::wstring settings = WriteSettings(dir, "");
    bool checked = false;
    RunMainWindow(settings, [&](HWND frame) {
        HWND child = OpenLogmode(frame);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(WINDOW::GetMdiClient(), WM_MDIGETACTIVE, 0, 0)), child);
        EXPECT_FALSE(Visible(IDC_LOG_SEARCHING));
        EXPECT_TRUE(Visible(IDC_LOG_TASK_NAME));
        EXPECT_FALSE(Visible(IDC_LOG_TASK_LIST));
        EXPECT_FALSE(Visible(IDC_LOG_SEARCH_AGAIN));
        EXPECT_EQ(SendMessageW(Item(IDC_LOG_TASK_LIST), CB_GETCOUNT, 0, 0), 0);
        EXPECT_EQ(Text(IDC_LOG_FILE_NAME), L"corvale5.log");
        EXPECT_EQ(Text(IDC_LOG_FOLDER), SYSTEM::ProgramFolder());
        EXPECT_EQ(Text(IDC_LOG_SETTINGS_FILE), SYSTEM::ProgramFolder() + L"\\corvale5.ini");
        EXPECT_EQ(SendMessageW(Item(IDC_LOG_ZONE), CB_GETCOUNT, 0, 0), 40);
        EXPECT_EQ(SendMessageW(Item(IDC_LOG_ZONE), CB_GETCURSEL, 0, 0), 9);
        EXPECT_EQ(Text(IDC_LOG_ZONE), L"UTC + 09:00");
        EXPECT_TRUE(SettingsEnabled());

        // The name and time-zone rule.
        EXPECT_TRUE(Enabled(IDC_LOG_FILE_NAME));
        EXPECT_FALSE(Enabled(IDC_LOG_ZONE_CHANGE));
        EXPECT_FALSE(Enabled(IDC_LOG_ZONE));
        Click(IDC_LOG_DATE_NAME);
        EXPECT_FALSE(Enabled(IDC_LOG_FILE_NAME));
        EXPECT_TRUE(Enabled(IDC_LOG_ZONE_CHANGE));
        EXPECT_FALSE(Enabled(IDC_LOG_ZONE));
        Click(IDC_LOG_ZONE_CHANGE);
        EXPECT_TRUE(Enabled(IDC_LOG_ZONE));
        Click(IDC_LOG_GIVEN_NAME);
        EXPECT_TRUE(Enabled(IDC_LOG_FILE_NAME));
        EXPECT_FALSE(Enabled(IDC_LOG_ZONE));
        Pump(100);
        RedrawWindow(nullptr, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        EXPECT_FALSE(SaveScreenshot(L"logmode_new_task.png").empty());

        // Existing-task mode with no task: the settings stay disabled.
        Click(IDC_LOG_EXISTING_TASK);
        EXPECT_FALSE(Visible(IDC_LOG_TASK_NAME));
        EXPECT_TRUE(Visible(IDC_LOG_TASK_LIST));
        EXPECT_TRUE(Visible(IDC_LOG_SEARCH_AGAIN));
        EXPECT_TRUE(SettingsDisabled());
        // A new search ends with the same.
        Click(IDC_LOG_SEARCH_AGAIN);
        LogmodeDlg::Current()->WaitSearch();
        Pump(50);
        EXPECT_TRUE(SettingsDisabled());
        EXPECT_TRUE(Enabled(IDC_LOG_SEARCH_AGAIN));
        RedrawWindow(nullptr, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        EXPECT_FALSE(SaveScreenshot(L"logmode_existing_task.png").empty());
        Click(IDC_LOG_NEW_TASK);
        EXPECT_TRUE(SettingsEnabled());

        // The Task Scheduler console: only the system folder's, and nothing
        // started without it.
        auto shell = std::make_shared<RecordingShell>();
        SYSTEM::ScopedSlot<SYSTEM::ShellSlot> shellSlot(shell);
        const std::wstring console = SYSTEM::SystemDirectoryPath(L"taskschd.msc");
        DeleteFileW(console.c_str());
        {
            BoxAnswerer boxes;
            Click(IDC_LOG_SCHEDULER);
            Pump(150);
            ASSERT_EQ(boxes.texts.size(), 1u);
            EXPECT_EQ(boxes.texts[0], L"ファイル " + console + L" が見つかりません。");
            EXPECT_TRUE(shell->opened.empty());
        }
        {
            HANDLE made = CreateFileW(console.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
            ASSERT_NE(made, INVALID_HANDLE_VALUE);
            CloseHandle(made);
            SYSTEM::ScopeExit remove([&console] { DeleteFileW(console.c_str()); });
            Click(IDC_LOG_SCHEDULER);
            const std::vector<std::wstring> expected = {console};
            EXPECT_EQ(shell->opened, expected);
        }

        // The second command activates the same window.
        SendMessageW(frame, WM_COMMAND, IDT_LOG_MODE, 0);
        Pump(50);
        EXPECT_EQ(FindWindowExW(WINDOW::GetMdiClient(), child, L"IDD_LOG", kTitle), nullptr);
        checked = true;
    });
    EXPECT_TRUE(checked);
}

TEST(LogmodeWindow, ChecksNamesAndInputsWithTheirTexts) {
    TempDir dir;
    const std::wstring settings = WriteSettings(dir, "");
    const std::wstring doubled = dir.Write(L"twice.ini.ini", "[Corvale]\r\n");
    const std::wstring upper = dir.Write(L"UPPER.INI", "[Corvale]\r\n");
    FakeInstalled installed([](const std::wstring&) { return FakeSchtasks::Reply{}; });
    bool checked = false;
    RunMainWindow(settings, [&](HWND frame) {
        ASSERT_NE(OpenLogmode(frame), nullptr);
        SetText(IDC_LOG_SETTINGS_FILE, settings);

        // Task names: each refused one gives the same text; 221 characters
        // pass on to the question.
        struct NameCase {
            std::wstring name;
            const wchar_t* text;
        };
        const NameCase names[] = {
            {std::wstring(222, L'a'), kNameError}, {L"   \x3000", kNameError}, {L"a/b", kNameError},
            {L"", kNameError},                     {std::wstring(221, L'a'), kSetQuestion},
            {L"夜間, R&D", kSetQuestion},
        };
        for (const NameCase& c : names) {
            // From "閉じる", whose focus no check follows.
            SetFocus(Item(IDC_LOG_CLOSE));
            BoxAnswerer boxes(IDNO);
            SetText(IDC_LOG_TASK_NAME, c.name);
            Click(IDC_LOG_SET_TASK);
            Pump(150);
            ASSERT_EQ(boxes.texts.size(), 1u) << c.name.size();
            EXPECT_EQ(boxes.texts[0], c.text) << c.name.size();
            EXPECT_EQ(boxes.captions[0], kTitle);
        }

        // The input checks, in their order.
        SetText(IDC_LOG_TASK_NAME, L"nightly");
        struct InputCase {
            int control;
            std::wstring value;
            const wchar_t* text;
            int focus;
        };
        const std::wstring folder = dir.Path();
        const InputCase inputs[] = {
            {IDC_LOG_FOLDER, dir.File(L"missing"),
             L"ログファイルフォルダの入力内容に誤りがあります。\r\n正しいフォルダパスを指定してください。", IDC_LOG_FOLDER},
            {IDC_LOG_FOLDER, folder + L"\\\"x",
             L"ログファイルフォルダの入力内容に誤りがあります。\r\n正しいフォルダパスを指定してください。", IDC_LOG_FOLDER},
            {IDC_LOG_FILE_NAME, L"a|b.log",
             L"ファイル名を指定するの入力内容に誤りがあります。\r\n使用できない文字を確認してください。",
             IDC_LOG_FILE_NAME},
            {IDC_LOG_FILE_NAME, std::wstring(250, L'n') + L".log",
             L"「ログファイルフォルダとログファイル名は\r\n合わせて259文字以内にしてください。」", IDC_LOG_FOLDER},
            {IDC_LOG_SETTINGS_FILE, dir.File(L"none.ini"),
             L"Corvale5が使用する設定ファイルの入力内容に誤りがあります。\r\n正しいファイルパスを指定してください。",
             IDC_LOG_SETTINGS_FILE},
            {IDC_LOG_SETTINGS_FILE, doubled,
             L"Corvale5が使用する設定ファイルの入力内容に誤りがあります。\r\n拡張子が.ini以外のファイルは使用できません。",
             IDC_LOG_SETTINGS_FILE},
            {IDC_LOG_SETTINGS_FILE, upper,
             L"Corvale5が使用する設定ファイルの入力内容に誤りがあります。\r\n拡張子が.ini以外のファイルは使用できません。",
             IDC_LOG_SETTINGS_FILE},
        };
        for (const InputCase& c : inputs) {
            SetFocus(Item(IDC_LOG_CLOSE));
            SetText(IDC_LOG_FOLDER, folder);
            SetText(IDC_LOG_FILE_NAME, L"corvale5.log");
            SetText(IDC_LOG_SETTINGS_FILE, settings);
            SetText(c.control, c.value);
            BoxAnswerer boxes(IDNO);
            Click(IDC_LOG_SET_TASK);
            Pump(150);
            ASSERT_EQ(boxes.texts.size(), 1u) << c.value;
            EXPECT_EQ(boxes.texts[0], c.text) << c.value;
            EXPECT_EQ(GetFocus(), Item(c.focus)) << c.value;
        }
        SetText(IDC_LOG_FOLDER, folder);
        SetText(IDC_LOG_FILE_NAME, L"corvale5.log");
        SetText(IDC_LOG_SETTINGS_FILE, settings);

        // Leaving an edit: its check, except towards the exempt controls.
        SetForegroundWindow(frame);
        Pump(50);
        {
            BoxAnswerer boxes;
            SetText(IDC_LOG_FOLDER, dir.File(L"missing"));
            SetFocus(Item(IDC_LOG_FOLDER));
            SetFocus(Item(IDC_LOG_FOLDER_BROWSE));
            Pump(150);
            SetFocus(Item(IDC_LOG_FOLDER));
            SetFocus(Item(IDC_LOG_CLOSE));
            Pump(150);
            EXPECT_TRUE(boxes.texts.empty());
            SetFocus(Item(IDC_LOG_FOLDER));
            SetFocus(Item(IDC_LOG_FILE_NAME));
            Pump(200);
            ASSERT_EQ(boxes.texts.size(), 1u);
            EXPECT_EQ(boxes.texts[0],
                      L"ログファイルフォルダの入力内容に誤りがあります。\r\n正しいフォルダパスを指定してください。");
            EXPECT_EQ(GetFocus(), Item(IDC_LOG_FOLDER));
            SetText(IDC_LOG_FOLDER, folder);
        }
        {
            BoxAnswerer boxes;
            SetText(IDC_LOG_TASK_NAME, L"a:b");
            SetFocus(Item(IDC_LOG_TASK_NAME));
            SetFocus(Item(IDC_LOG_SHORTCUT));
            Pump(150);
            EXPECT_TRUE(boxes.texts.empty());
            SetFocus(Item(IDC_LOG_TASK_NAME));
            SetFocus(Item(IDC_LOG_FOLDER));
            Pump(200);
            ASSERT_EQ(boxes.texts.size(), 1u);
            EXPECT_EQ(boxes.texts[0], kNameError);
            SetText(IDC_LOG_TASK_NAME, L"");
        }

        // Close: Enter on the button asks, a click does not.
        SYSTEM::ScopedSlot<SYSTEM::EnterKeySlot> enter(&FakeEnter);
        {
            BoxAnswerer boxes(IDNO);
            g_enterDown = true;
            Click(IDC_LOG_CLOSE);
            Pump(150);
            g_enterDown = false;
            ASSERT_EQ(boxes.texts.size(), 1u);
            EXPECT_EQ(boxes.texts[0], L"ログモード起動時の設定を終了します。\nよろしいですか？");
            EXPECT_NE(LogmodeDlg::Current()->GetMdiChildHandle(), nullptr);
        }
        {
            BoxAnswerer boxes(IDNO);
            Click(IDC_LOG_CLOSE);
            Pump(200);
            EXPECT_TRUE(boxes.texts.empty());
            EXPECT_EQ(FindWindowExW(WINDOW::GetMdiClient(), nullptr, L"IDD_LOG", kTitle), nullptr);
        }
        checked = true;
    });
    EXPECT_TRUE(checked);
}

TEST(LogmodeWindow, CreatedTaskIsListedAtOnceAndExistingOnesAreWorded) {
    TempDir dir;
    const std::wstring settings = WriteSettings(dir, "");
    for (bool admin : {true, false}) {
        SYSTEM::SetAdministratorsTest([admin] { return admin; });
        SYSTEM::ScopeExit restore([] { SYSTEM::SetAdministratorsTest(nullptr); });
        bool created = false;
        FakeInstalled installed([&created](const std::wstring& arguments) {
            if (arguments.find(L"/create") == 0) {
                if (!created) {
                    created = true;
                    return Success();
                }
                return FakeSchtasks::Reply{L"エラー: 指定されたタスクは既に存在するため作成できません。\r\n", 1, true};
            }
            return FakeSchtasks::Reply{};
        });
        bool checked = false;
        RunMainWindow(settings, [&](HWND frame) {
            ASSERT_NE(OpenLogmode(frame), nullptr);
            EXPECT_EQ(LogmodeDlg::Current()->IsAdministrator(), admin);
            SetText(IDC_LOG_SETTINGS_FILE, settings);
            {
                BoxAnswerer boxes(IDYES);
                SetText(IDC_LOG_TASK_NAME, L"nightly");
                Click(IDC_LOG_SET_TASK);
                Pump(200);
                ASSERT_EQ(boxes.texts.size(), 2u);
                EXPECT_EQ(boxes.texts[0], kSetQuestion);
                EXPECT_EQ(boxes.texts[1], L"タスクスケジューラのCorvale5フォルダにタスクを作成しました。\r\n"
                                          L"実行スケジュールはタスクスケジューラから設定してください。");
            }
            EXPECT_EQ(Text(IDC_LOG_TASK_NAME), L"");
            HWND list = Item(IDC_LOG_TASK_LIST);
            EXPECT_EQ(SendMessageW(list, CB_GETCOUNT, 0, 0), 1);
            EXPECT_EQ(Text(IDC_LOG_TASK_LIST), L"nightly");
            {
                BoxAnswerer boxes(IDYES);
                SetText(IDC_LOG_TASK_NAME, L"nightly");
                Click(IDC_LOG_SET_TASK);
                Pump(200);
                ASSERT_EQ(boxes.texts.size(), 2u);
                EXPECT_EQ(boxes.texts[1], admin ? L"同名のタスクが既に存在しています。"
                                                : L"他のユーザが作成した同名のタスクが既に存在しています。");
            }
            EXPECT_EQ(SendMessageW(list, CB_GETCOUNT, 0, 0), 1);
            checked = true;
        });
        EXPECT_TRUE(checked);
        // The file given to schtasks held the window's arguments.
        ASSERT_GE(installed.fake->arguments_.size(), 2u);
    }
}

TEST(LogmodeWindow, ExistingTaskIsLoadedAndUpdated) {
    TempDir dir;
    const std::wstring settings = WriteSettings(dir, "");
    const std::wstring logFolder = dir.File(L"R&D logs");
    ASSERT_TRUE(CreateDirectoryW(logFolder.c_str(), nullptr));
    const std::wstring programFolder = SYSTEM::ProgramFolder();
    const std::wstring xml =
        L"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<Task version=\"1.2\">\r\n  <Actions Context=\"Author\">\r\n"
        L"    <Exec>\r\n      <Command>\"" + programFolder + L"\\corvale5.exe\"</Command>\r\n"
        L"      <Arguments>-t -a -f &quot;" + logFolder + L"&quot; -z UTC+5:30</Arguments>\r\n"
        L"    </Exec>\r\n  </Actions>\r\n</Task>\r\n";
    std::wstring written;
    FakeInstalled installed([&](const std::wstring& arguments) {
        if (arguments == L"/query /fo csv /v /nh")
            return FakeSchtasks::Reply{L"\"HOST\",\"\\Corvale5\\daily\",\"3\",\"4\",\"5\",\"6\",\"7\",\"8\",\"9\"\r\n",
                                       0, true};
        if (arguments.find(L"/query /xml") == 0) return FakeSchtasks::Reply{xml, 0, true};
        return Success();
    });
    bool checked = false;
    RunMainWindow(settings, [&](HWND frame) {
        ASSERT_NE(OpenLogmode(frame), nullptr);
        EXPECT_EQ(SendMessageW(Item(IDC_LOG_TASK_LIST), CB_GETCOUNT, 0, 0), 1);
        Click(IDC_LOG_EXISTING_TASK);
        EXPECT_TRUE(SettingsEnabled());
        EXPECT_EQ(Text(IDC_LOG_TASK_LIST), L"daily");
        EXPECT_EQ(Text(IDC_LOG_FOLDER), logFolder);
        EXPECT_FALSE(SendMessageW(Item(IDC_LOG_OVERWRITE), BM_GETCHECK, 0, 0) == BST_CHECKED);
        EXPECT_TRUE(SendMessageW(Item(IDC_LOG_DATE_NAME), BM_GETCHECK, 0, 0) == BST_CHECKED);
        EXPECT_EQ(Text(IDC_LOG_ZONE), L"UTC + 05:30");
        EXPECT_EQ(LogmodeDlg::Current()->TaskProgramFolder(), programFolder);
        EXPECT_EQ(Text(IDC_LOG_SETTINGS_FILE), programFolder + L"\\corvale5.ini");
        SetText(IDC_LOG_SETTINGS_FILE, settings);
        {
            BoxAnswerer boxes(IDYES);
            Click(IDC_LOG_SET_TASK);
            Pump(200);
            ASSERT_EQ(boxes.texts.size(), 2u);
            EXPECT_EQ(boxes.texts[1], L"dailyを更新しました。");
        }
        const LogmodeSettings record = LogmodeDlg::Current()->ReadControls();
        EXPECT_EQ(Utf16Text(installed.fake->files.back()).find(L"<Arguments>" +
                                                                TaskManager::XmlEscape(record.BuildArguments())) !=
                      std::wstring::npos,
                  true);
        checked = true;
    });
    EXPECT_TRUE(checked);
}

TEST(LogmodeWindow, ShortcutCarriesTheWindowsArguments) {
    TempDir dir;
    const std::wstring settings = WriteSettings(dir, "");
    const std::wstring link = dir.File(L"nightly run");
    static std::wstring chosen;
    chosen = link;
    SYSTEM::ScopedSlot<SYSTEM::OpenFileDlg::OpenSlot> chooser([](LPOPENFILENAMEW ofn) -> BOOL {
        wcsncpy(ofn->lpstrFile, chosen.c_str(), ofn->nMaxFile - 1);
        return TRUE;
    });
    FakeInstalled installed([](const std::wstring&) { return FakeSchtasks::Reply{}; });
    std::wstring expected;
    bool checked = false;
    RunMainWindow(settings, [&](HWND frame) {
        ASSERT_NE(OpenLogmode(frame), nullptr);
        SetText(IDC_LOG_SETTINGS_FILE, settings);
        SetText(IDC_LOG_FOLDER, dir.Path() + L"\\");
        Click(IDC_LOG_DATE_NAME);
        Click(IDC_LOG_ZONE_CHANGE);
        SendMessageW(Item(IDC_LOG_ZONE), CB_SETCURSEL, 16, 0);
        expected = LogmodeDlg::Current()->ReadControls().BuildArguments();
        BoxAnswerer boxes;
        Click(IDC_LOG_SHORTCUT);
        Pump(300);
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_EQ(boxes.texts[0], L"ショートカットを作成しました。");
        checked = true;
    });
    EXPECT_TRUE(checked);
    EXPECT_NE(expected.find(L"-z UTC+05:30"), std::wstring::npos) << expected;
    EXPECT_NE(expected.find(L"\\\\\""), std::wstring::npos) << expected;

    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    SYSTEM::ScopeExit uninit([] { CoUninitialize(); });
    IShellLinkW* shell = nullptr;
    ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                           reinterpret_cast<void**>(&shell))));
    SYSTEM::ScopeExit release([shell] { shell->Release(); });
    IPersistFile* file = nullptr;
    ASSERT_TRUE(SUCCEEDED(shell->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))));
    SYSTEM::ScopeExit releaseFile([file] { file->Release(); });
    ASSERT_TRUE(SUCCEEDED(file->Load((link + L".lnk").c_str(), STGM_READ)));
    wchar_t arguments[1024] = {};
    ASSERT_TRUE(SUCCEEDED(shell->GetArguments(arguments, 1024)));
    EXPECT_EQ(std::wstring(arguments), expected);
}

// Two closes while the search lists the tasks: the second comes while the
// first waits for the search. The window closes, and nothing hangs.
TEST(LogmodeWindow, TwoClosesDuringTheSearchCloseTheWindow) {
    TempDir dir;
    const std::wstring settings = WriteSettings(dir, "");
    FakeInstalled installed([](const std::wstring& arguments) {
        if (arguments == kListing) Sleep(kListingMs);
        return FakeSchtasks::Reply{};
    });
    struct CloseCase {
        const char* name;
        bool closeBoxFirst;
    };
    const CloseCase cases[] = {{"閉じる twice", false}, {"the close box, then 閉じる", true}};
    bool checked = false;
    RunMainWindow(settings, [&](HWND frame) {
        for (const CloseCase& c : cases) {
            HangGuard guard(c.name, 20000);
            SendMessageW(frame, WM_COMMAND, IDM_LOG_MODE, 0);
            HWND child = FindWindowExW(WINDOW::GetMdiClient(), nullptr, L"IDD_LOG", kTitle);
            ASSERT_NE(child, nullptr) << c.name;
            const WPARAM click = MAKEWPARAM(IDC_LOG_CLOSE, BN_CLICKED);
            const LPARAM button = reinterpret_cast<LPARAM>(Item(IDC_LOG_CLOSE));
            if (c.closeBoxFirst) PostMessageW(child, WM_SYSCOMMAND, SC_CLOSE, 0);
            else PostMessageW(Dialog(), WM_COMMAND, click, button);
            PostMessageW(Dialog(), WM_COMMAND, click, button);
            PumpUntil([child] { return !IsWindow(child); });
            EXPECT_FALSE(IsWindow(child)) << c.name;
        }
        checked = true;
    });
    EXPECT_TRUE(checked);
}

// "タスクスケジューラに設定" right after the window opened, while the search
// still lists the tasks: the task is created, and listed with the ones the
// search found.
TEST(LogmodeWindow, TaskCreatedWhileTheSearchRunsIsListedWithTheFoundOnes) {
    TempDir dir;
    const std::wstring settings = WriteSettings(dir, "");
    const std::wstring programFolder = SYSTEM::ProgramFolder();
    FakeInstalled installed([&](const std::wstring& arguments) {
        if (arguments == kListing) {
            Sleep(kListingMs);
            return DailyListed();
        }
        if (QueriesTask(arguments) && arguments.find(L"daily") != std::wstring::npos)
            return DailyTask(programFolder, dir.Path());
        if (arguments.find(L"/create") == 0) {
            Sleep(kCreateMs);
            return Success();
        }
        return FakeSchtasks::Reply{};
    });
    bool checked = false;
    RunMainWindow(settings, [&](HWND frame) {
        HangGuard guard("a create during the search", 20000);
        SendMessageW(frame, WM_COMMAND, IDM_LOG_MODE, 0);
        ASSERT_NE(LogmodeDlg::Current()->GetMdiChildHandle(), nullptr);
        SetText(IDC_LOG_SETTINGS_FILE, settings);
        SetText(IDC_LOG_TASK_NAME, L"nightly");
        {
            BoxAnswerer boxes(IDYES);
            Click(IDC_LOG_SET_TASK);
            Pump(200);
            ASSERT_EQ(boxes.texts.size(), 2u);
            EXPECT_EQ(boxes.texts[0], kSetQuestion);
            EXPECT_EQ(boxes.texts[1],
                      L"タスクスケジューラのCorvale5フォルダにタスクを作成しました。\r\n"
                      L"実行スケジュールはタスクスケジューラから設定してください。");
        }
        LogmodeDlg::Current()->WaitSearch();
        Pump(50);
        HWND list = Item(IDC_LOG_TASK_LIST);
        ASSERT_EQ(SendMessageW(list, CB_GETCOUNT, 0, 0), 2);
        for (const wchar_t* name : {L"daily", L"nightly"})
            EXPECT_NE(SendMessageW(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(name)),
                      CB_ERR)
                << name;
        EXPECT_FALSE(Visible(IDC_LOG_SEARCHING));
        checked = true;
    });
    EXPECT_TRUE(checked);
}

// New-task mode chosen while the search's last step (loading the selected
// task of existing-task mode) runs: the window shows new-task mode's values
// and keeps the program's own folder, not the task's.
TEST(LogmodeWindow, ModeChosenDuringTheSearchsLastQueryShowsItsOwnValues) {
    TempDir dir;
    const std::wstring settings = WriteSettings(dir, "");
    const std::wstring programFolder = SYSTEM::ProgramFolder();
    const std::wstring taskFolder = L"C:\\Tools";
    std::atomic<bool> slow{false};
    std::atomic<int> taskQueries{0};
    FakeInstalled installed([&](const std::wstring& arguments) {
        if (arguments == kListing) {
            if (slow) Sleep(kListingMs);
            return DailyListed();
        }
        if (QueriesTask(arguments)) {
            ++taskQueries;
            if (slow) Sleep(kListingMs);
            return DailyTask(taskFolder, dir.Path());
        }
        return FakeSchtasks::Reply{};
    });
    bool checked = false;
    RunMainWindow(settings, [&](HWND frame) {
        ASSERT_NE(OpenLogmode(frame), nullptr);
        Click(IDC_LOG_EXISTING_TASK);
        ASSERT_EQ(Text(IDC_LOG_FOLDER), dir.Path());
        ASSERT_EQ(LogmodeDlg::Current()->TaskProgramFolder(), taskFolder);

        slow = true;
        const int before = taskQueries;
        Click(IDC_LOG_SEARCH_AGAIN);
        // The search's check of the task, then the load of the selected one.
        PumpUntil([&] { return taskQueries >= before + 2; });
        ASSERT_EQ(taskQueries.load(), before + 2);
        Click(IDC_LOG_NEW_TASK);
        LogmodeDlg::Current()->WaitSearch();
        Pump(100);

        EXPECT_TRUE(Visible(IDC_LOG_TASK_NAME));
        EXPECT_EQ(LogmodeDlg::Current()->TaskProgramFolder(), programFolder);
        EXPECT_EQ(LogmodeDlg::Current()->TaskSettingsFile(), programFolder + L"\\corvale5.ini");
        EXPECT_EQ(Text(IDC_LOG_FOLDER), programFolder);
        EXPECT_EQ(Text(IDC_LOG_SETTINGS_FILE), programFolder + L"\\corvale5.ini");
        EXPECT_EQ(Text(IDC_LOG_FILE_NAME), L"corvale5.log");
        EXPECT_TRUE(SendMessageW(Item(IDC_LOG_GIVEN_NAME), BM_GETCHECK, 0, 0) == BST_CHECKED);
        EXPECT_TRUE(SendMessageW(Item(IDC_LOG_OVERWRITE), BM_GETCHECK, 0, 0) == BST_CHECKED);
        checked = true;
    });
    EXPECT_TRUE(checked);
}
