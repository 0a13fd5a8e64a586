// The main window's MAC vendor list update (menu 2530) against a server of
// the test's own on 127.0.0.1: the question, the progress dialog and its
// counter, the windows disabled meanwhile, the list beside the program.

#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "HttpTestServer.h"
#include "MainWindowRun.h"
#include "ProgramRun.h"
#include "TestSupport.h"
#include "app/MainDlg.h"
#include "foundation/ProgramState.h"
#include "foundation/window/Window.h"
#include "foundation/window/WindowUtil.h"
#include "resources/mac_list_ids.h"
#include "resources/resource_ids.h"
#include "results/SearchResultDlg.h"
#include "window/TestFrame.h"

using namespace TESTS;

namespace {

const std::string kOldList = "[MAC Address]\r\n11-22-33=Old Vendor\r\n";
const std::string kCsv =
    "Registry,Assignment,Organization Name,Organization Address\r\n"
    "MA-L,525400,QEMU Virtual NIC,Somewhere\r\n"
    "MA-L,00A0C9,Intel Corporation,\"2111 NE 25th Ave, Hillsboro OR US 97124\"\r\n";
const std::string kNewList = "[MAC Address]\r\n00-A0-C9=Intel Corporation\r\n52-54-00=QEMU Virtual NIC\r\n";
const std::wstring kQuestion = L"インターネットに接続し、MACリストを更新します。\nよろしいですか？";

void WriteBytes(const std::wstring& path, const std::string& bytes) {
    std::ofstream out(path.c_str(), std::ios::binary | std::ios::trunc);
    out << bytes;
}

HWND Toolbar(HWND frame) { return FindWindowExW(frame, nullptr, TOOLBARCLASSNAMEW, nullptr); }

// What the user can reach besides the dialog.
struct UiState {
    bool menuBar = true, item = false, button = false, otherButton = false, children = true;
};

UiState ReadUiState(HWND frame) {
    UiState s;
    HMENU menu = GetMenu(frame);
    // The Window menu (3) is grey anyway while no child is open.
    for (int i = 0; i < GetMenuItemCount(menu); ++i)
        if (i != 3 && (GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_GRAYED)) s.menuBar = false;
    s.item = !(GetMenuState(menu, IDM_MAC_LIST_UPDATE, MF_BYCOMMAND) & MF_GRAYED);
    s.button = SendMessageW(Toolbar(frame), TB_ISBUTTONENABLED, IDT_MAC_LIST_UPDATE, 0) != 0;
    s.otherButton = SendMessageW(Toolbar(frame), TB_ISBUTTONENABLED, IDT_LOAD_LIST, 0) != 0;
    HWND client = WINDOW::GetMdiClient();
    for (HWND child = GetWindow(client, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (!GetWindow(child, GW_OWNER) && !IsWindowEnabled(child)) s.children = false;
    return s;
}

BOOL CALLBACK TakeBox(HWND hwnd, LPARAM param) {
    if (!IsWindowVisible(hwnd) || SYSTEM::GetClassNameString(hwnd) != L"#32770" || !GetDlgItem(hwnd, 0xFFFF))
        return TRUE;
    *reinterpret_cast<HWND*>(param) = hwnd;
    return FALSE;
}

// A message box of the thread (a dialog with the box's text item), or null.
HWND FindBox(DWORD thread) {
    HWND found = nullptr;
    EnumThreadWindows(thread, TakeBox, reinterpret_cast<LPARAM>(&found));
    return found;
}

// Waits for the next box of the thread, notes its text and presses the
// button.
std::wstring AnswerBox(DWORD thread, int button, DWORD waitMs = 30000) {
    const ULONGLONG end = GetTickCount64() + waitMs;
    while (GetTickCount64() < end) {
        if (HWND box = FindBox(thread)) {
            const std::wstring text = SYSTEM::GetWindowTextString(GetDlgItem(box, 0xFFFF));
            PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
            while (IsWindow(box) && GetTickCount64() < end) Sleep(10);
            return text;
        }
        Sleep(10);
    }
    return L"(no box)";
}

class MacListUpdate : public testing::Test {
protected:
    void SetUp() override {
        // The program's own list is kept and put back afterwards.
        _listPath = SYSTEM::ProgramFile(L"maclist.ini");
        _hadList = GetFileAttributesW(_listPath.c_str()) != INVALID_FILE_ATTRIBUTES;
        if (_hadList) _savedList = ReadBytes(_listPath);
        WriteBytes(_listPath, kOldList);
        _server.Set("/oui.csv", HttpTestServer::Ok(kCsv));
        _settings = WriteSettings(_dir, "MacListUrl=" + STRING::ToUtf8(_server.Url("/oui.csv")) + "\r\n");
    }
    void TearDown() override {
        if (_hadList)
            WriteBytes(_listPath, _savedList);
        else
            DeleteFileW(_listPath.c_str());
        DeleteFileW(SYSTEM::ProgramFile(L"oui.tmp").c_str());
        DeleteFileW(SYSTEM::ProgramFile(L"maclist.ini.tmp").c_str());
    }
    // The update goes to the test's server only.
    bool UrlIsLoopback() const {
        wchar_t url[512] = {};
        GetPrivateProfileStringW(L"Corvale", L"MacListUrl", L"", url, 512, _settings.c_str());
        return std::wstring(url).rfind(L"http://127.0.0.1:", 0) == 0;
    }
    void Update(HWND frame) { SendMessageW(frame, WM_COMMAND, MAKEWPARAM(IDM_MAC_LIST_UPDATE, 0), 0); }

    HttpTestServer _server;
    TempDir _dir;
    std::wstring _settings;
    std::wstring _listPath;
    bool _hadList = false;
    std::string _savedList;
};

}  // namespace

TEST_F(MacListUpdate, NoToTheQuestionChangesNothing) {
    bool checked = false;
    RunMainWindow(_settings, [&](HWND frame) {
        checked = true;
        ASSERT_TRUE(UrlIsLoopback());
        const DWORD ui = GetCurrentThreadId();
        std::wstring question;
        std::thread helper([&] { question = AnswerBox(ui, IDNO); });
        Update(frame);
        helper.join();
        EXPECT_EQ(question, kQuestion);
        PumpMessages(100);
        EXPECT_EQ(FindThreadDialog(ui, IDC_MAC_LIST_CANCEL, 0), nullptr);
        EXPECT_TRUE(_server.Requests().empty());
        EXPECT_EQ(ReadBytes(_listPath), kOldList);
        const UiState after = ReadUiState(frame);
        EXPECT_TRUE(after.menuBar);
        EXPECT_TRUE(after.item);
        EXPECT_TRUE(after.button);
    });
    EXPECT_TRUE(checked);
}

TEST_F(MacListUpdate, YesRunsTheDialogThroughItsStepsWithTheWindowsDisabled) {
    bool checked = false;
    RunMainWindow(_settings, [&](HWND frame) {
        checked = true;
        ASSERT_TRUE(UrlIsLoopback());
        MainDlg* main = MainDlg::Instance();
        SearchResultDlg* window = main->NewResultWindow(30);
        ASSERT_NE(window, nullptr);
        PumpMessages(100);
        const DWORD ui = GetCurrentThreadId();

        std::wstring question, title, firstMessage, result;
        std::vector<std::wstring> counters;
        UiState during;
        bool cancelEnabled = false, closeGreyed = false;
        std::thread helper([&] {
            question = AnswerBox(ui, IDYES);
            HWND dialog = FindThreadDialog(ui, IDC_MAC_LIST_CANCEL, 10000);
            if (!dialog) return;
            title = SYSTEM::GetWindowTextString(dialog);
            firstMessage = SYSTEM::GetWindowTextString(GetDlgItem(dialog, IDC_MAC_LIST_MESSAGE));
            during = ReadUiState(frame);
            cancelEnabled = IsWindowEnabled(GetDlgItem(dialog, IDC_MAC_LIST_CANCEL)) != FALSE;
            closeGreyed = (GetMenuState(GetSystemMenu(dialog, FALSE), SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED) != 0;
            bool pictured = false;
            while (IsWindow(dialog)) {
                const std::wstring counter = SYSTEM::GetWindowTextString(GetDlgItem(dialog, IDC_MAC_LIST_COUNTER));
                if (!counter.empty() && (counters.empty() || counters.back() != counter)) counters.push_back(counter);
                if (counter == L"2/3" && !pictured) {
                    pictured = true;
                    SaveScreenshot(L"corvale5_mac_list_update.png");
                }
                Sleep(20);
            }
            result = AnswerBox(ui, IDOK);
        });
        Update(frame);
        helper.join();
        PumpMessages(100);

        EXPECT_EQ(question, kQuestion);
        EXPECT_EQ(title, L"MACリスト更新");
        EXPECT_TRUE(cancelEnabled);
        EXPECT_TRUE(closeGreyed);
        ASSERT_FALSE(counters.empty());
        EXPECT_EQ(counters.back(), L"3/3");
        // Every step was seen in order (the first may pass before the look).
        std::vector<std::wstring> expected = {L"0/3", L"1/3", L"2/3", L"3/3"};
        while (!expected.empty() && expected.front() != counters.front()) expected.erase(expected.begin());
        EXPECT_EQ(counters, expected);
        EXPECT_EQ(result, L"MACリストを更新しました。");
        EXPECT_EQ(ReadBytes(_listPath), kNewList);
        EXPECT_EQ(_server.Requests().size(), 1u);

        // Meanwhile nothing else could be reached; afterwards all is back.
        EXPECT_FALSE(during.menuBar);
        EXPECT_FALSE(during.button);
        EXPECT_FALSE(during.otherButton);
        EXPECT_FALSE(during.children);
        const UiState after = ReadUiState(frame);
        EXPECT_TRUE(after.menuBar);
        EXPECT_TRUE(after.item);
        EXPECT_TRUE(after.button);
        EXPECT_TRUE(after.otherButton);
        EXPECT_TRUE(after.children);
    });
    EXPECT_TRUE(checked);
}

TEST_F(MacListUpdate, ACancelAndAFailedDownloadKeepTheOldList) {
    _server.Set("/oui.csv", "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found");
    bool checked = false;
    RunMainWindow(_settings, [&](HWND frame) {
        checked = true;
        ASSERT_TRUE(UrlIsLoopback());
        const DWORD ui = GetCurrentThreadId();
        std::wstring failed;
        std::thread helper([&] {
            AnswerBox(ui, IDYES);
            failed = AnswerBox(ui, IDOK);
        });
        Update(frame);
        helper.join();
        EXPECT_EQ(failed, L"ファイルのダウンロードに失敗しました。\r\nHTTPステータス(404): サーバーがファイルを返しませんでした。");
        EXPECT_EQ(ReadBytes(_listPath), kOldList);

        // The cancel button during the first step: the download never
        // replaces the list.
        _server.Set("/oui.csv", HttpTestServer::Ok(kCsv));
        std::wstring cancelled;
        bool buttonOff = false;
        std::thread canceller([&] {
            AnswerBox(ui, IDYES);
            HWND dialog = FindThreadDialog(ui, IDC_MAC_LIST_CANCEL, 10000);
            if (!dialog) return;
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_MAC_LIST_CANCEL, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_MAC_LIST_CANCEL)));
            buttonOff = !IsWindowEnabled(GetDlgItem(dialog, IDC_MAC_LIST_CANCEL));
            cancelled = AnswerBox(ui, IDOK);
        });
        Update(frame);
        canceller.join();
        EXPECT_TRUE(buttonOff);
        EXPECT_EQ(cancelled, L"MACリストの更新をキャンセルしました。");
        EXPECT_EQ(ReadBytes(_listPath), kOldList);
        EXPECT_EQ(GetFileAttributesW(SYSTEM::ProgramFile(L"oui.tmp").c_str()), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(GetFileAttributesW(SYSTEM::ProgramFile(L"maclist.ini.tmp").c_str()), INVALID_FILE_ATTRIBUTES);
        PumpMessages(100);
        EXPECT_TRUE(ReadUiState(frame).menuBar);
    });
    EXPECT_TRUE(checked);
}

TEST_F(MacListUpdate, TheCancelButtonEndsADownloadThatTrickles) {
    // A byte a second of a long list, for ten seconds at most.
    _server.Trickle("/oui.csv", "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\nConnection: close\r\n\r\n", 10);
    bool checked = false;
    RunMainWindow(_settings, [&](HWND frame) {
        checked = true;
        ASSERT_TRUE(UrlIsLoopback());
        const DWORD ui = GetCurrentThreadId();
        std::wstring cancelling, result;
        ULONGLONG clicked = 0, ended = 0;
        std::thread helper([&] {
            AnswerBox(ui, IDYES);
            HWND dialog = FindThreadDialog(ui, IDC_MAC_LIST_CANCEL, 10000);
            if (!dialog) return;
            for (int i = 0; i < 1000 && _server.Requests().empty(); ++i) Sleep(10);
            // Two bytes of the body have come.
            Sleep(2200);
            clicked = GetTickCount64();
            PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_MAC_LIST_CANCEL, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_MAC_LIST_CANCEL)));
            for (int i = 0; i < 100 && cancelling.empty(); ++i) {
                Sleep(10);
                if (!IsWindowEnabled(GetDlgItem(dialog, IDC_MAC_LIST_CANCEL)))
                    cancelling = SYSTEM::GetWindowTextString(GetDlgItem(dialog, IDC_MAC_LIST_MESSAGE));
            }
            while (IsWindow(dialog) && GetTickCount64() - clicked < 20000) Sleep(10);
            ended = GetTickCount64();
            result = AnswerBox(ui, IDOK);
        });
        Update(frame);
        helper.join();
        EXPECT_EQ(cancelling, L"MACリストの更新をキャンセル中…");
        EXPECT_LT(ended - clicked, 2000u);
        EXPECT_EQ(result, L"MACリストの更新をキャンセルしました。");
        EXPECT_EQ(ReadBytes(_listPath), kOldList);
        EXPECT_EQ(GetFileAttributesW(SYSTEM::ProgramFile(L"oui.tmp").c_str()), INVALID_FILE_ATTRIBUTES);
        PumpMessages(100);
        EXPECT_TRUE(ReadUiState(frame).menuBar);
    });
    EXPECT_TRUE(checked);
}
