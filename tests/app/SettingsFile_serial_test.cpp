// The settings file under the main window: the search settings saved
// whole, a settings file deleted while the program runs, and the load of a
// file that the settings check refuses, that is no settings file or that is
// read-only.

#include <windows.h>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "MainWindowRun.h"
#include "ProgramRun.h"
#include "TestSupport.h"
#include "app/MainDlg.h"
#include "app/SettingsCheck.h"
#include "app/SettingsWindows.h"
#include "app/StartupOptions.h"
#include "foundation/ServiceSlot.h"
#include "foundation/StringUtil.h"
#include "foundation/window/OpenFileDlg.h"
#include "foundation/window/WindowUtil.h"
#include "resources/resource_ids.h"
#include "resources/settings_ids.h"
#include "settings/IniFile.h"
#include "settings/LookupSettings.h"
#include "settings/pages/SearchMethodDialog.h"
#include "settings/pages/SelectDlg.h"
#include "settings/pages/SetDlg.h"
#include "settings/pages/SubDlg.h"
#include "window/TestFrame.h"

using namespace TESTS;

namespace {

// Steps run one per timer tick, so that they also run inside a modal loop
// that the test enters after StartSteps.
std::deque<std::function<void()>> g_steps;
bool g_stepping = false;

void CALLBACK RunNextStep(HWND, UINT, UINT_PTR id, DWORD) {
    if (g_stepping) return;
    if (g_steps.empty()) {
        KillTimer(nullptr, id);
        return;
    }
    auto step = std::move(g_steps.front());
    g_steps.pop_front();
    g_stepping = true;
    step();
    g_stepping = false;
}

void StartSteps(std::deque<std::function<void()>> steps) {
    g_steps = std::move(steps);
    SetTimer(nullptr, 0, 60, RunNextStep);
}

// Answers every message box of this thread with OK while it lives and
// keeps their texts.
class BoxCatcher {
public:
    BoxCatcher() {
        g_catcher = this;
        _timer = SetTimer(nullptr, 0, 50, Tick);
    }
    ~BoxCatcher() {
        KillTimer(nullptr, _timer);
        g_catcher = nullptr;
    }
    std::vector<std::wstring> texts;

private:
    static BOOL CALLBACK FindBox(HWND hwnd, LPARAM found) {
        // A message box: a dialog with the text control 0xFFFF.
        if (IsWindowVisible(hwnd) && SYSTEM::GetClassNameString(hwnd) == L"#32770" && GetDlgItem(hwnd, 0xFFFF)) {
            *reinterpret_cast<HWND*>(found) = hwnd;
            return FALSE;
        }
        return TRUE;
    }
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        HWND box = nullptr;
        EnumThreadWindows(GetCurrentThreadId(), FindBox, reinterpret_cast<LPARAM>(&box));
        if (!box || !g_catcher) return;
        g_catcher->texts.push_back(SYSTEM::GetWindowTextString(GetDlgItem(box, 0xFFFF)));
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    }
    static inline BoxCatcher* g_catcher = nullptr;
    UINT_PTR _timer = 0;
};

std::wstring Joined(const std::vector<std::wstring>& texts) {
    std::wstring all;
    for (const auto& text : texts) all += text + L" | ";
    return all;
}

int LineCount(HWND dialog, int id) { return static_cast<int>(SendDlgItemMessageW(dialog, id, LB_GETCOUNT, 0, 0)); }

int SelectedData(HWND dialog, int id) {
    const LRESULT index = SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0);
    return index < 0 ? -1 : static_cast<int>(SendDlgItemMessageW(dialog, id, CB_GETITEMDATA, index, 0));
}

// Opens the search settings from the main window's menu: their ping page.
HWND OpenPingPage(HWND frame) {
    SendMessageW(frame, WM_COMMAND, IDM_SEARCH_SETTINGS, 0);
    APP::SettingsWindows* windows = MainDlg::Instance()->SettingsWindows();
    SubDlg* search = windows ? windows->SearchSettings() : nullptr;
    if (!search) return nullptr;
    auto* method = dynamic_cast<SearchMethodDialog*>(search->Host()->Page(0));
    return method ? method->SubPage(FINDTYPE_PING)->Handle() : nullptr;
}

std::wstring ItemText(HWND dialog, int id) { return SYSTEM::GetWindowTextString(GetDlgItem(dialog, id)); }

}  // namespace

TEST(SettingsSave, RangesDeletedInTheEditorStayDeletedAfterTheSave) {
    TempDir dir;
    const std::wstring settings =
        WriteSettings(dir, "FindType=1\r\n[SearchRange]\r\nRngeIpv4_1=0,127.0.0.0/24\r\nRngeIpv4_2=1,127.0.0.9\r\n"
                           "RngeIpv4_3=0,127.0.1.0/24\r\nRngeIpv6_1=0,::1\r\n");
    std::wstring saved;
    int shownAfterReload = -1;
    RunMainWindow(settings, [&](HWND frame) {
        HWND ping = OpenPingPage(frame);
        ASSERT_NE(ping, nullptr);
        EXPECT_EQ(LineCount(ping, IDC_PING_RANGES), 3);

        // In the range editor the first range is deleted twice, then the
        // list is confirmed.
        auto deleteFirst = [] {
            HWND editor = FindWindowW(L"#32770", L"調査範囲編集");
            ASSERT_NE(editor, nullptr);
            HWND list = GetDlgItem(editor, IDC_SCOPE_LIST);
            SendMessageW(list, LB_SETCURSEL, 0, 0);
            SendMessageW(editor, WM_COMMAND, MAKEWPARAM(IDC_SCOPE_LIST, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
            SendMessageW(GetDlgItem(editor, IDC_SCOPE_DELETE), BM_CLICK, 0, 0);
        };
        StartSteps({deleteFirst, deleteFirst, [] {
                        HWND editor = FindWindowW(L"#32770", L"調査範囲編集");
                        ASSERT_NE(editor, nullptr);
                        EXPECT_EQ(LineCount(editor, IDC_SCOPE_LIST), 1);
                        SendMessageW(GetDlgItem(editor, IDC_SCOPE_OK), BM_CLICK, 0, 0);
                    }});
        SendMessageW(GetDlgItem(ping, IDC_PING_EDIT), BM_CLICK, 0, 0);  // returns when the editor closes
        EXPECT_TRUE(g_steps.empty());
        EXPECT_EQ(LineCount(ping, IDC_PING_RANGES), 1);

        EXPECT_TRUE(MainDlg::Instance()->SettingsWindows()->StorePages());
        saved = STRING::FromAnsi(ReadBytes(settings));
        APP::LoadSettingsFrom(*MainDlg::Instance(), settings);
        shownAfterReload = LineCount(ping, IDC_PING_RANGES);
    });
    EXPECT_NE(saved.find(L"RngeIpv4_1=0,127.0.1.0/24"), std::wstring::npos) << saved;
    EXPECT_EQ(saved.find(L"RngeIpv4_2"), std::wstring::npos) << saved;
    EXPECT_EQ(saved.find(L"RngeIpv4_3"), std::wstring::npos) << saved;
    EXPECT_NE(saved.find(L"RngeIpv6_1=0,::1"), std::wstring::npos) << saved;
    EXPECT_EQ(shownAfterReload, 1);
}

TEST(SettingsSave, ASettingsFileDeletedWhileTheProgramRunsIsMadeAgainForTheSaves) {
    TempDir dir;
    const std::wstring settings = WriteSettings(dir, "ThreadMax=300\r\n");
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    bool saved = false;
    BoxCatcher boxes;
    RunMainWindow(settings, [&](HWND frame) {
        ASSERT_TRUE(DeleteFileW(settings.c_str()));
        // The program settings window saves into the file made again.
        SendMessageW(frame, WM_COMMAND, IDM_OTHER_SETTINGS, 0);
        PumpMessages(100);
        SetDlg* program = SetDlg::Current();
        ASSERT_NE(program, nullptr);
        SetDlgItemTextW(program->GetDialogHandle(), IDC_SET_EDITOR, self);
        SetDlgItemTextW(program->GetDialogHandle(), IDC_SET_BROWSER, self);
        saved = program->Save();
        PumpMessages(100);
        // Deleted again: the closing saves the window position all the same.
        ASSERT_TRUE(DeleteFileW(settings.c_str()));
    });
    EXPECT_TRUE(saved);
    EXPECT_TRUE(boxes.texts.empty()) << Joined(boxes.texts);
    // Made again with the name-lookup settings at their defaults.
    EXPECT_EQ(GetPrivateProfileIntW(L"Corvale", L"ForwardLookupTimeout", 0, settings.c_str()), 1000u);
    EXPECT_EQ(GetPrivateProfileIntW(L"WindowPoint", L"W", 0, settings.c_str()), 960u);
}

TEST(SettingsLoad, AFileTheCheckRefusesIsNotLoadedAndChangesNothing) {
    TempDir dir;
    const std::wstring settings = WriteSettings(dir, "FindType=1\r\n[IpSearch]\r\nIPTYPE=1\r\nPingTimeOut=250\r\n");
    const std::wstring invalid = L"設定ファイルに無効な設定があります。";
    struct Case {
        std::string bytes;
        std::wstring reason;
    };
    const Case cases[] = {
        {"[Corvale]\r\nFindType=3\r\n", invalid},
        {"[Corvale]\r\nFindType=-1\r\n", invalid},
        {"[Corvale]\r\nFindType=1\r\n[IpSearch]\r\nIPTYPE=2\r\nPingTimeOut=900\r\n", invalid},
        {"[Corvale]\r\nFindType=1\r\n[SearchRange]\r\nRngeIpv4_1=2,127.0.0.1\r\n", invalid},
        {"[Corvale]\r\nFindType=1\r\nNoSuchKey=\x81\x20\r\n",
         L"設定の読み込みに失敗しました。\n3行目に変換できない文字があります。"},
    };
    RunMainWindow(settings, [&](HWND frame) {
        HWND ping = OpenPingPage(frame);
        ASSERT_NE(ping, nullptr);
        for (const Case& c : cases) {
            const std::wstring file = dir.Write(L"load.ini", c.bytes);
            std::wstring notes;
            EXPECT_NO_THROW(notes = APP::LoadSettingsFrom(*MainDlg::Instance(), file)) << c.bytes;
            EXPECT_EQ(notes, c.reason + L"\n読み込みを中止しました。") << c.bytes;
            EXPECT_EQ(APP::Options().settingsPath, settings) << c.bytes;
            EXPECT_EQ(ReadBytes(file), c.bytes);
            // The pages keep what they showed.
            EXPECT_EQ(ItemText(ping, IDC_PING_TIMEOUT), L"250") << c.bytes;
            EXPECT_EQ(SelectedData(ping, IDC_PING_FAMILY), IPTYPE_IPV6) << c.bytes;
        }
        // A file that passes the check is loaded and shown.
        const std::wstring good =
            dir.Write(L"good.ini", "[Corvale]\r\nFindType=1\r\n[IpSearch]\r\nIPTYPE=0\r\nPingTimeOut=900\r\n");
        EXPECT_EQ(APP::LoadSettingsFrom(*MainDlg::Instance(), good), L"設定を読み込みました。");
        EXPECT_EQ(APP::Options().settingsPath, good);
        EXPECT_EQ(ItemText(ping, IDC_PING_TIMEOUT), L"900");
        EXPECT_EQ(SelectedData(ping, IDC_PING_FAMILY), IPTYPE_IPV4);
    });
}

TEST(SettingsLoad, AFileThatIsNoSettingsFileOrIsReadOnlyIsRefusedAndTheSettingsStay) {
    struct Case {
        const wchar_t* name;
        std::string bytes;
        bool readOnly;
        std::wstring reason;
    };
    const Case cases[] = {
        {L"notes.txt", "Switch in room 2 replaced.\r\nPrinter moved to the hall.\r\nAsk about the new VLAN.\r\n", false,
         L"Corvale5の設定ファイルではありません。\n正しい設定ファイルを指定してください。"},
        {L"other.ini", "[Corvale]\r\nIconSize=1\r\nForwardLookupTimeout=1500\r\n", true, L"設定ファイルが読み取り専用です。"},
    };
    static std::wstring chosen;
    auto choose = [](LPOPENFILENAMEW ofn) -> BOOL {
        wcsncpy_s(ofn->lpstrFile, ofn->nMaxFile, chosen.c_str(), _TRUNCATE);
        return TRUE;
    };
    SYSTEM::ScopedSlot<SYSTEM::OpenFileDlg::OpenSlot> open(choose);
    SYSTEM::ScopedSlot<SYSTEM::OpenFileDlg::SaveSlot> save(choose);
    for (const Case& c : cases) {
        TempDir dir;
        const std::wstring settings = WriteSettings(dir, "ForwardLookupTimeout=2500\r\n");
        const std::wstring file = dir.Write(c.name, c.bytes);
        if (c.readOnly) {
            ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
        }
        const std::wstring saved = dir.File(L"saved.ini");
        std::vector<std::wstring> loadBoxes, saveBoxes;
        std::wstring pathAfterLoad, iniPathAfterLoad;
        int timeoutAfterLoad = 0;
        bool quitPosted = true;
        bool checked = false;
        BoxCatcher boxes;
        RunMainWindow(settings, [&](HWND frame) {
            chosen = file;
            SendMessageW(frame, WM_COMMAND, IDM_LOAD_SETTINGS, 0);
            loadBoxes = boxes.texts;
            pathAfterLoad = APP::Options().settingsPath;
            iniPathAfterLoad = GetIniFilePath();
            timeoutAfterLoad = SYSTEM::ForwardLookupTimeout();
            // A following save under a new name works and the program goes on.
            boxes.texts.clear();
            chosen = saved;
            SendMessageW(frame, WM_COMMAND, IDM_SAVE_SETTINGS, 0);
            saveBoxes = boxes.texts;
            MSG msg;
            quitPosted = PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != FALSE;
            checked = IsWindow(frame) != FALSE;
        });
        SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
        EXPECT_TRUE(checked) << c.bytes;
        EXPECT_EQ(Joined(loadBoxes), c.reason + L"\n読み込みを中止しました。 | ") << c.bytes;
        EXPECT_EQ(ReadBytes(file), c.bytes);
        EXPECT_EQ(pathAfterLoad, settings) << c.bytes;
        EXPECT_EQ(iniPathAfterLoad, settings) << c.bytes;
        EXPECT_EQ(timeoutAfterLoad, 2500) << c.bytes;
        EXPECT_EQ(Joined(saveBoxes), L"設定を保存しました。 | ") << c.bytes;
        EXPECT_FALSE(quitPosted) << c.bytes;
        EXPECT_EQ(GetPrivateProfileIntW(L"Corvale", L"ForwardLookupTimeout", 0, saved.c_str()), 2500u) << c.bytes;
    }
}
