// The list in the browser and on the clipboard through the main window's
// commands: the active window's page handed to the browser, the clipboard
// read back, and the boxes shown (none of success after a failure).

#include <windows.h>
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "MainWindowRun.h"
#include "ProgramRun.h"
#include "TestSupport.h"
#include "app/MainDlg.h"
#include "app/MainToolbar.h"
#include "app/ResultDatabase.h"
#include "results/ResultSchema.h"
#include "foundation/ProgramState.h"
#include "foundation/ShellUtil.h"
#include "foundation/FakeClipboard.h"
#include "foundation/window/WindowUtil.h"
#include "resources/resource_ids.h"
#include "results/HtmlPage.h"
#include "results/SearchResultDlg.h"
#include "window/TestFrame.h"

using namespace TESTS;

namespace {

// What the shell was asked to open.
struct RecordingShell : SYSTEM::ShellApi {
    bool Open(const std::wstring& program, const std::wstring& parameters) override {
        opened.push_back({program, parameters});
        return true;
    }
    std::vector<std::pair<std::wstring, std::wstring>> opened;
};

struct FailingWrites : HTML::PlatformPageFileApi {
    bool Write(HANDLE, const char*, DWORD) override { return false; }
};

// The message boxes shown while a command runs: caption and text, each
// answered with OK.
std::vector<std::pair<std::wstring, std::wstring>>* g_boxes = nullptr;

BOOL CALLBACK FindBox(HWND hwnd, LPARAM found) {
    if (IsWindowVisible(hwnd) && SYSTEM::GetClassNameString(hwnd) == L"#32770" && GetDlgItem(hwnd, 0xFFFF)) {
        *reinterpret_cast<HWND*>(found) = hwnd;
        return FALSE;
    }
    return TRUE;
}

void CALLBACK AnswerBoxes(HWND, UINT, UINT_PTR, DWORD) {
    HWND box = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindBox, reinterpret_cast<LPARAM>(&box));
    if (!box || !g_boxes) return;
    g_boxes->push_back({SYSTEM::GetWindowTextString(box), SYSTEM::GetWindowTextString(GetDlgItem(box, 0xFFFF))});
    PostMessageW(box, WM_COMMAND, IDOK, 0);
}

using Boxes = std::vector<std::pair<std::wstring, std::wstring>>;

template <class Call>
Boxes WithBoxesAnswered(Call call) {
    Boxes boxes;
    g_boxes = &boxes;
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, AnswerBoxes);
    call();
    PumpMessages(100);
    KillTimer(nullptr, timer);
    g_boxes = nullptr;
    return boxes;
}

Boxes Command(HWND frame, UINT id) {
    return WithBoxesAnswered([&] { SendMessageW(frame, WM_COMMAND, MAKEWPARAM(id, 0), 0); });
}

// A result window with a host and an awkward name, activated.
SearchResultDlg* HostWindow(MainDlg* main, bool rows = true) {
    SearchResultDlg* window = main->NewResultWindow(30);
    if (!window) return nullptr;
    RESULTLIST::SearchResultList* list = window->List();
    std::array<int, 16> positions;
    positions.fill(-1);
    positions[static_cast<int>(DispItemID::IPV4)] = 0;
    positions[static_cast<int>(DispItemID::NET)] = 1;
    list->InitColumns(positions, RESULTLIST::DispItemTitles());
    if (rows) {
        list->AddRow(0, L"10.0.0.10")->Cell(static_cast<int>(DispItemID::NET))->SetValue(L"pc10");
        list->AddRow(0, L"10.0.0.9")->Cell(static_cast<int>(DispItemID::NET))->SetValue(L"a<b>&c");
        list->sortDirections[0] = 1;
        list->SortBy(0);
    }
    SendMessageW(GetParent(window->MdiChildHandle()), WM_MDIACTIVATE,
                 reinterpret_cast<WPARAM>(window->MdiChildHandle()), 0);
    PumpMessages(50);
    return window;
}

}  // namespace

TEST(ExportCommands, BrowserShowsTheActiveListAndNothingWhenThePageFails) {
    ASSERT_TRUE(RESULTLIST::CreateResultSchema());
    TempDir dir;
    const std::wstring browser = dir.Write(L"browser.exe", "x");
    const std::wstring page = SYSTEM::ProgramFile(L"corvale.html");
    bool checked = false;
    RunMainWindow(WriteSettings(dir, ""), [&](HWND frame) {
        checked = true;
        MainDlg* main = MainDlg::Instance();
        APP::Viewers().browser = browser;
        auto shell = std::make_shared<RecordingShell>();
        SYSTEM::ScopedSlot<SYSTEM::ShellSlot> recording(shell);

        // A window without rows, then the active one with rows.
        HostWindow(main, false);
        DeleteFileW(page.c_str());
        EXPECT_EQ(Command(frame, IDM_BROWSER),
                  (Boxes{{L"Corvale5", L"検索結果一覧にデータがありません。"}}));
        EXPECT_FALSE(FileExists(page));
        ASSERT_TRUE(HostWindow(main));
        for (UINT id : {IDM_BROWSER, IDT_BROWSER}) {
            shell->opened.clear();
            EXPECT_EQ(Command(frame, id), Boxes{}) << id;
            const std::string html = ReadBytes(page);
            EXPECT_NE(html.find("<td><a href=\"\\\\10.0.0.9\" target=\"_blank\">10.0.0.9</a></td>"), std::string::npos);
            EXPECT_NE(html.find("<td><a href=\"\\\\a&lt;b&gt;&amp;c\" target=\"_blank\">a&lt;b&gt;&amp;c</a></td>"),
                      std::string::npos);
            EXPECT_LT(html.find("10.0.0.9"), html.find("10.0.0.10"));
            EXPECT_EQ(shell->opened, (std::vector<std::pair<std::wstring, std::wstring>>{
                                         {L"\"" + browser + L"\"", L"\"" + page + L"\""}}));
        }

        // A page that cannot be written: said once, no browser.
        shell->opened.clear();
        {
            SYSTEM::ScopedSlot<HTML::PageFileSlot> failing(std::make_shared<FailingWrites>());
            EXPECT_EQ(Command(frame, IDM_BROWSER), (Boxes{{L"Corvale5", L"ファイルの作成に失敗しました。"}}));
        }
        EXPECT_TRUE(shell->opened.empty());
        EXPECT_FALSE(FileExists(page));
    });
    EXPECT_TRUE(checked);
}

TEST(ExportCommands, ClipboardCommandsCopyTheActiveListOrSayOnlyThatTheyFailed) {
    ASSERT_TRUE(RESULTLIST::CreateResultSchema());
    TempDir dir;
    bool checked = false;
    RunMainWindow(WriteSettings(dir, ""), [&](HWND frame) {
        checked = true;
        MainDlg* main = MainDlg::Instance();
        SearchResultDlg* window = HostWindow(main);
        ASSERT_TRUE(window);
        const Boxes copied{{window->Title(), L"検索結果の一覧をクリップしました。"}};

        EXPECT_EQ(Command(frame, IDM_CLIP_LIST), copied);
        std::string text = ClipboardText();
        EXPECT_EQ(text.substr(text.find("\r\n") + 2), "10.0.0.9\ta<b>&c\r\n10.0.0.10\tpc10\r\n");

        EXPECT_EQ(Command(frame, IDM_CLIP_HOSTS), copied);
        EXPECT_EQ(ClipboardText(), "10.0.0.10\tpc10\r\n");

        for (int step : {FakeClipboard::OPEN, FakeClipboard::EMPTY, FakeClipboard::SET_DATA}) {
            ScopedClipboard failing(std::make_shared<FakeClipboard>(step));
            for (UINT id : {IDM_CLIP_LIST, IDM_CLIP_HOSTS}) {
                const Boxes boxes = Command(frame, id);
                ASSERT_EQ(boxes.size(), 1u) << step << " " << id;
                EXPECT_EQ(boxes[0].second, L"クリップボードへのコピーに失敗しました。") << step << " " << id;
            }
            // The row copy of the result window too (its boxes carry the
            // hosted dialog's caption).
            const Boxes row = WithBoxesAnswered([&] { EXPECT_FALSE(window->CopySelection(0, -1)); });
            ASSERT_EQ(row.size(), 1u) << step;
            EXPECT_EQ(row[0].second, L"クリップボードへのコピーに失敗しました。") << step;
        }
        const Boxes row = WithBoxesAnswered([&] { EXPECT_TRUE(window->CopySelection(0, -1)); });
        ASSERT_EQ(row.size(), 1u);
        EXPECT_EQ(row[0].second, L"選択行をクリップしました。");
        EXPECT_EQ(ClipboardText(), "10.0.0.9\ta<b>&c\r\n");
    });
    EXPECT_TRUE(checked);
}
