// Result windows of the main window: numbered titles, deferred removal,
// and the address display form command.

#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>
#include <optional>

#include "foundation/ServiceSlot.h"
#include "MainWindowRun.h"
#include "ProgramRun.h"
#include "TestSupport.h"
#include "app/MainDlg.h"
#include "results/ResultSchema.h"
#include "app/SettingsCheck.h"
#include "app/StartupOptions.h"
#include "foundation/window/OpenFileDlg.h"
#include "foundation/SqliteDb.h"
#include "foundation/ProgramState.h"
#include "foundation/window/WindowUtil.h"
#include "resources/list_file_ids.h"
#include "resources/resource_ids.h"
#include "results/SearchResultDlg.h"
#include "window/TestFrame.h"

using namespace TESTS;

namespace {

long long TESTS_StoredRows(long long handle) {
    SYSTEM::SqliteDb::ResultSet rs;
    SYSTEM::SqliteDb::Instance(L"")->Query(L"SELECT COUNT(*) FROM search_result WHERE handle = ?", {handle}, rs);
    return rs.rows.empty() ? -1 : _wtoi64(rs.rows[0][0].c_str());
}


// Shows only the IPv4 column in the window's list, with a row per address.
void ShowAddresses(SearchResultDlg* window, const std::vector<std::wstring>& addresses) {
    RESULTLIST::SearchResultList* list = window->List();
    std::array<int, 16> positions;
    positions.fill(-1);
    positions[0] = 0;
    ASSERT_TRUE(list->InitColumns(positions, RESULTLIST::DispItemTitles()));
    for (const auto& address : addresses) list->AddRow(0, address);
    list->SortBy(0);
}

}  // namespace

TEST(ResultWindows, TitlesAreNumberedRemovedAfterTheWindowAndTheAddressFormToggles) {
    ASSERT_TRUE(RESULTLIST::CreateResultSchema());
    TempDir dir;
    bool checked = false;
    RunMainWindow(WriteSettings(dir, ""), [&](HWND frame) {
        checked = true;
        MainDlg* main = MainDlg::Instance();
        SearchResultDlg* w1 = main->NewResultWindow(30);
        SearchResultDlg* w2 = main->NewResultWindow(30);
        SearchResultDlg* w3 = main->NewResultWindow(30);
        ASSERT_TRUE(w1 && w2 && w3);
        EXPECT_EQ(w3->Title(), L"検索結果3");
        EXPECT_EQ(APP::ResultWindows().Size(), 3u);
        const long long handle = w3->List()->Handle();
        w3->List()->AddRow(0, L"10.0.0.1");
        HWND client = GetParent(w3->MdiChildHandle());
        SendMessageW(client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(w3->MdiChildHandle()), 0);
        // Still there while the destroy is handled; gone once it returned.
        PumpMessages(100);
        EXPECT_EQ(APP::ResultWindows().Size(), 2u);
        EXPECT_EQ(APP::ResultWindows().Find(L"検索結果3"), nullptr);
        EXPECT_EQ(TESTS_StoredRows(handle), 0);
        SearchResultDlg* w4 = main->NewResultWindow(30);
        ASSERT_TRUE(w4);
        EXPECT_EQ(w4->Title(), L"検索結果3");

        ShowAddresses(w4, {L"10.0.0.1"});
        SendMessageW(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(w4->MdiChildHandle()), 0);
        SendMessageW(frame, WM_COMMAND, MAKEWPARAM(IDM_ADDRESS_FORM, 0), 0);
        wchar_t text[64] = {};
        LVITEMW lv{};
        lv.pszText = text;
        lv.cchTextMax = 64;
        SendMessageW(w4->ListHandle(), LVM_GETITEMTEXTW, 0, reinterpret_cast<LPARAM>(&lv));
        EXPECT_STREQ(text, L"010.000.000.001");
        SendMessageW(frame, WM_COMMAND, MAKEWPARAM(IDM_ADDRESS_FORM, 0), 0);
        SendMessageW(w4->ListHandle(), LVM_GETITEMTEXTW, 0, reinterpret_cast<LPARAM>(&lv));
        EXPECT_STREQ(text, L"10.0.0.1");
        main->UpdateResultMenus(true);
        EXPECT_FALSE(GetMenuState(GetMenu(frame), IDM_SAVE_LIST, MF_BYCOMMAND) & MF_GRAYED);
    });
    EXPECT_TRUE(checked);
}

namespace {

// Answers the windows that the list file commands show, one per timer tick:
// the format question, the format dialogs, the file dialog and the result
// box. What it saw is kept for the test.
struct ListFileScript {
    std::wstring path;
    bool answerYes = true;
    std::vector<std::wstring> seen;  // question and result texts, dialog kinds
    bool finished = false;           // the result box was answered
};
ListFileScript* g_listScript = nullptr;
int g_fileDialogTicks = 0;

BOOL CALLBACK FindTopDialog(HWND hwnd, LPARAM found) {
    if (IsWindowVisible(hwnd) && SYSTEM::GetClassNameString(hwnd) == L"#32770" &&
        (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CHILD) == 0 && IsWindowEnabled(hwnd)) {
        *reinterpret_cast<HWND*>(found) = hwnd;
        return FALSE;
    }
    return TRUE;
}

void CALLBACK DriveListFileWindows(HWND, UINT, UINT_PTR id, DWORD) {
    ListFileScript* script = g_listScript;
    HWND box = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindTopDialog, reinterpret_cast<LPARAM>(&box));
    if (!box || !script) return;
    const std::wstring title = SYSTEM::GetWindowTextString(box);
    if (HWND text = GetDlgItem(box, 0xFFFF)) {  // a message box
        const std::wstring said = SYSTEM::GetWindowTextString(text);
        script->seen.push_back(said);
        const bool question = said.find(L"設定しますか") != std::wstring::npos;
        PostMessageW(box, WM_COMMAND, question ? (script->answerYes ? IDYES : IDNO) : IDOK, 0);
        if (!question) {
            script->finished = true;
            KillTimer(nullptr, id);
        }
    } else if (GetDlgItem(box, IDC_SAVE_SET)) {
        script->seen.push_back(L"save format " + title);
        SendDlgItemMessageW(box, IDC_SAVE_COMMA, BM_CLICK, 0, 0);
        SendDlgItemMessageW(box, IDC_SAVE_QUOTE, CB_SETCURSEL, 1, 0);
        SendDlgItemMessageW(box, IDC_SAVE_SET, BM_CLICK, 0, 0);
    } else if (GetDlgItem(box, IDC_LOAD_SET)) {
        script->seen.push_back(L"load format " + title);
        SendDlgItemMessageW(box, IDC_LOAD_TAB, BM_CLICK, 0, 0);
        SendDlgItemMessageW(box, IDC_LOAD_COMMA, BM_CLICK, 0, 0);
        SendDlgItemMessageW(box, IDC_LOAD_QUOTE, CB_SETCURSEL, 1, 0);
        SendDlgItemMessageW(box, IDC_LOAD_SET, BM_CLICK, 0, 0);
    } else if (title == L"一覧の保存" || title == L"一覧の読込") {
        RECT rc{};
        GetWindowRect(box, &rc);
        if (rc.bottom - rc.top < 100 && ++g_fileDialogTicks < 40) return;  // not laid out yet
        g_fileDialogTicks = 0;
        script->seen.push_back(title);
        SendMessageW(box, CDM_SETCONTROLTEXT, 0x47C, reinterpret_cast<LPARAM>(script->path.c_str()));
        SendMessageW(box, CDM_SETCONTROLTEXT, 0x480, reinterpret_cast<LPARAM>(script->path.c_str()));
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    }
}

void RunListFileCommand(HWND frame, UINT command, ListFileScript& script) {
    g_listScript = &script;
    g_fileDialogTicks = 0;
    SetTimer(nullptr, 0, 60, DriveListFileWindows);
    SendMessageW(frame, WM_COMMAND, MAKEWPARAM(command, 0), 0);
    PumpUntil([&script] { return script.finished; });
    PumpMessages(100);
    g_listScript = nullptr;
}

}  // namespace

// Save and load through the main window's commands: the format question,
// the format dialog's choice (comma, double quotation mark) reaching the
// file, and the loaded list in a new window.
TEST(ResultWindows, ListCommandsAskForTheFormatAndUseIt) {
    ASSERT_TRUE(RESULTLIST::CreateResultSchema());
    TempDir dir;
    const std::wstring path = dir.File(L"list.csv");
    bool checked = false;
    RunMainWindow(WriteSettings(dir, ""), [&](HWND frame) {
        checked = true;
        MainDlg* main = MainDlg::Instance();
        SearchResultDlg* window = main->NewResultWindow(30);
        ASSERT_TRUE(window);
        RESULTLIST::SearchResultList* list = window->List();
        std::array<int, 16> positions;
        positions.fill(-1);
        const int comment = static_cast<int>(DispItemID::COMMENT);
        positions[0] = 0;
        positions[comment] = 1;
        ASSERT_TRUE(list->InitColumns(positions, RESULTLIST::DispItemTitles()));
        for (int i = 1; i <= 2; ++i) {
            auto row = list->AddRow(0, L"10.0.0." + std::to_wstring(i));
            row->Cell(comment)->SetValue(L"room, " + std::to_wstring(i));
        }
        list->sortDirections[0] = 1;
        list->SortBy(0);
        SendMessageW(GetParent(window->MdiChildHandle()), WM_MDIACTIVATE,
                     reinterpret_cast<WPARAM>(window->MdiChildHandle()), 0);

        ListFileScript save;
        save.path = path;
        RunListFileCommand(frame, IDM_SAVE_LIST, save);
        EXPECT_EQ(save.seen, (std::vector<std::wstring>{L"検索結果一覧の保存形式を設定しますか？",
                                                        L"save format 検索結果一覧の保存形式", L"一覧の保存",
                                                        L"検索結果一覧を保存しました。"}));
        EXPECT_EQ(ReadBytes(path), "# IP Search Result\r\n\"IPV4\",\"COMMENT\"\r\n\"10.0.0.1\",\"room, 1\"\r\n"
                                   "\"10.0.0.2\",\"room, 2\"\r\n");

        ListFileScript load;
        load.path = path;
        RunListFileCommand(frame, IDM_LOAD_LIST, load);
        EXPECT_EQ(load.seen, (std::vector<std::wstring>{L"一覧の読込", L"検索結果一覧の読込形式を設定しますか？",
                                                        L"load format 検索結果一覧の読込形式",
                                                        L"検索結果一覧を読み込みました。"}));
        auto* loaded = dynamic_cast<SearchResultDlg*>(APP::ResultWindows().Find(L"検索結果2"));
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->List()->CountRows(), 2);
        wchar_t text[64] = {};
        LVITEMW lv{};
        lv.iSubItem = 1;
        lv.pszText = text;
        lv.cchTextMax = 64;
        SendMessageW(loaded->ListHandle(), LVM_GETITEMTEXTW, 1, reinterpret_cast<LPARAM>(&lv));
        EXPECT_STREQ(text, L"room, 2");
    });
    EXPECT_TRUE(checked);
}

namespace {

// The open dialog's stand-in: keeps the extension it was to propose and
// chooses the file named here.
std::wstring g_openChoice;
std::wstring g_openExtension;
BOOL WINAPI ChooseFileToOpen(LPOPENFILENAMEW ofn) {
    g_openExtension = ofn->lpstrDefExt ? ofn->lpstrDefExt : L"";
    if (g_openChoice.size() >= ofn->nMaxFile) return FALSE;
    g_openChoice.copy(ofn->lpstrFile, g_openChoice.size());
    ofn->lpstrFile[g_openChoice.size()] = L'\0';
    return TRUE;
}

}  // namespace

// A list file named without an extension is saved as a "csv" file, and the
// load proposes that extension too.
TEST(ResultWindows, ListFilesNamedWithoutExtensionAreCsvFiles) {
    ASSERT_TRUE(RESULTLIST::CreateResultSchema());
    TempDir dir;
    bool checked = false;
    RunMainWindow(WriteSettings(dir, ""), [&](HWND frame) {
        checked = true;
        MainDlg* main = MainDlg::Instance();
        SearchResultDlg* window = main->NewResultWindow(30);
        ASSERT_TRUE(window);
        ShowAddresses(window, {L"10.0.0.1"});
        SendMessageW(GetParent(window->MdiChildHandle()), WM_MDIACTIVATE,
                     reinterpret_cast<WPARAM>(window->MdiChildHandle()), 0);

        ListFileScript save;
        save.path = dir.File(L"list");
        save.answerYes = false;
        RunListFileCommand(frame, IDM_SAVE_LIST, save);
        ASSERT_FALSE(save.seen.empty());
        EXPECT_EQ(save.seen.back(), L"検索結果一覧を保存しました。");
        EXPECT_EQ(ReadBytes(dir.File(L"list.csv")), "# IP Search Result\r\nIPV4\r\n10.0.0.1\r\n");
        EXPECT_FALSE(FileExists(dir.File(L"list")));
        EXPECT_FALSE(FileExists(dir.File(L"list.txt")));

        // Under Wine the open dialog does not find a file by its name
        // without the extension: the extension it is given is checked.
        g_openChoice = dir.File(L"list.csv");
        std::optional<SYSTEM::ScopedSlot<SYSTEM::OpenFileDlg::OpenSlot>> chooser(std::in_place, ChooseFileToOpen);
        ListFileScript load;
        load.answerYes = false;
        RunListFileCommand(frame, IDM_LOAD_LIST, load);
        chooser.reset();
        EXPECT_EQ(g_openExtension, L"csv");
        ASSERT_FALSE(load.seen.empty());
        EXPECT_EQ(load.seen.back(), L"検索結果一覧を読み込みました。");
        auto* loaded = dynamic_cast<SearchResultDlg*>(APP::ResultWindows().Find(L"検索結果2"));
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->List()->CountRows(), 1);
    });
    EXPECT_TRUE(checked);
}
