// The list file format dialogs run modal and driven through their messages:
// delimiter lists and quote of the load dialog, the one delimiter of the
// save dialog, the refusals with their messages, cancel, and pictures.

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "TestFrame.h"
#include "foundation/window/WindowUtil.h"
#include "resources/list_file_ids.h"
#include "results/ResultListFileDlg.h"

namespace {

HWND g_dialog = nullptr;
std::function<void(HWND)> g_script;
std::vector<std::wstring> g_boxTexts;
std::wstring g_boxCaption;

BOOL CALLBACK FindFormatDialog(HWND hwnd, LPARAM found) {
    if (IsWindowVisible(hwnd) && SYSTEM::GetClassNameString(hwnd) == L"#32770" &&
        (GetDlgItem(hwnd, IDC_LOAD_SET) || GetDlgItem(hwnd, IDC_SAVE_SET))) {
        *reinterpret_cast<HWND*>(found) = hwnd;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK FindOwnedBox(HWND hwnd, LPARAM found) {
    if (IsWindowVisible(hwnd) && SYSTEM::GetClassNameString(hwnd) == L"#32770" && g_dialog &&
        GetWindow(hwnd, GW_OWNER) == g_dialog) {
        *reinterpret_cast<HWND*>(found) = hwnd;
        return FALSE;
    }
    return TRUE;
}

// Answers every message box that the format dialog shows, noting its text.
void CALLBACK BoxTimer(HWND, UINT, UINT_PTR, DWORD) {
    HWND box = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindOwnedBox, reinterpret_cast<LPARAM>(&box));
    if (!box) return;
    g_boxTexts.push_back(SYSTEM::GetWindowTextString(GetDlgItem(box, 0xFFFF)));
    g_boxCaption = SYSTEM::GetWindowTextString(box);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
}

// Runs the script once the dialog is up.
void CALLBACK ScriptTimer(HWND, UINT, UINT_PTR id, DWORD) {
    HWND dialog = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindFormatDialog, reinterpret_cast<LPARAM>(&dialog));
    if (!dialog) return;
    KillTimer(nullptr, id);
    g_dialog = dialog;
    auto script = std::move(g_script);
    g_script = nullptr;
    if (script) script(dialog);
}

class FormatDialog : public ::testing::Test {
protected:
    void SetUp() override {
        g_boxTexts.clear();
        g_boxCaption.clear();
        g_dialog = nullptr;
        _boxTimer = SetTimer(nullptr, 0, 30, BoxTimer);
    }
    void TearDown() override { KillTimer(nullptr, _boxTimer); }
    INT_PTR Run(ResultListFileDlgCom& dialog, std::function<void(HWND)> script) {
        g_script = std::move(script);
        SetTimer(nullptr, 0, 30, ScriptTimer);
        return dialog.Run(GetModuleHandleW(nullptr), frame.Frame());
    }
    TestFrame frame;
    UINT_PTR _boxTimer = 0;
};

void Click(HWND dialog, int id) { SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }
bool Checked(HWND dialog, int id) { return SendDlgItemMessageW(dialog, id, BM_GETCHECK, 0, 0) == BST_CHECKED; }
void Type(HWND dialog, int id, wchar_t c) { SendDlgItemMessageW(dialog, id, WM_CHAR, c, 0); }
void Quote(HWND dialog, int id, int index) { SendDlgItemMessageW(dialog, id, CB_SETCURSEL, index, 0); }
std::wstring Text(HWND dialog, int id) { return SYSTEM::GetWindowTextString(GetDlgItem(dialog, id)); }

const wchar_t* const kSameAsQuote = L"区切り文字と引用符文字に同じ文字は使用できません。";

TEST_F(FormatDialog, LoadDialogStartsWithTabAndCollectsCheckedDelimitersInIndexOrder) {
    struct Case {
        const char* name;
        std::vector<int> clicks;  // tab starts checked
        wchar_t typed;
        int quote;
        bool collapse;
        std::vector<std::string> delimiters;
        std::string quoteText;
    };
    const std::vector<Case> cases = {
        {"tab comma other", {IDC_LOAD_COMMA, IDC_LOAD_OTHER}, L'|', 0, false, {"\t", ",", "|"}, ""},
        // the comma's control comes before the semicolon's, the list follows the kinds' order
        {"semicolon comma", {IDC_LOAD_TAB, IDC_LOAD_COMMA, IDC_LOAD_SEMICOLON}, 0, 1, true, {";", ","}, "\""},
        {"space other space", {IDC_LOAD_TAB, IDC_LOAD_SPACE, IDC_LOAD_OTHER}, L' ', 2, false, {" ", " "}, "'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResultListLoadDlg dialog;
        dialog.title = L"検索結果一覧の読込形式";
        bool editWasDisabled = false, editEnabled = false, startedWithTab = false, collapseOff = false;
        std::wstring caption, firstQuote;
        const INT_PTR result = Run(dialog, [&](HWND d) {
            caption = SYSTEM::GetWindowTextString(d);
            startedWithTab = Checked(d, IDC_LOAD_TAB) && !Checked(d, IDC_LOAD_COMMA);
            collapseOff = !Checked(d, IDC_LOAD_COLLAPSE);
            editWasDisabled = !IsWindowEnabled(GetDlgItem(d, IDC_LOAD_OTHER_TEXT));
            firstQuote = Text(d, IDC_LOAD_QUOTE);
            for (int id : c.clicks) Click(d, id);
            editEnabled = IsWindowEnabled(GetDlgItem(d, IDC_LOAD_OTHER_TEXT)) != FALSE;
            if (c.typed) Type(d, IDC_LOAD_OTHER_TEXT, c.typed);
            Quote(d, IDC_LOAD_QUOTE, c.quote);
            if (c.collapse) Click(d, IDC_LOAD_COLLAPSE);
            Click(d, IDC_LOAD_SET);
        });
        EXPECT_EQ(result, 1);
        EXPECT_EQ(caption, L"検索結果一覧の読込形式");
        EXPECT_TRUE(startedWithTab);
        EXPECT_TRUE(collapseOff);
        EXPECT_TRUE(editWasDisabled);
        EXPECT_EQ(firstQuote, L"{なし}");
        EXPECT_EQ(editEnabled, c.typed != 0);
        EXPECT_EQ(dialog.delimiters, c.delimiters);
        EXPECT_EQ(dialog.quote, c.quoteText);
        EXPECT_EQ(dialog.collapse, c.collapse);
        EXPECT_TRUE(g_boxTexts.empty());
        const auto options = dialog.Options();
        EXPECT_EQ(options.delimiters, c.delimiters);
        EXPECT_EQ(options.quote, c.quoteText);
        EXPECT_EQ(options.collapse, c.collapse);
    }
}

TEST_F(FormatDialog, LoadDialogRefusesAndKeepsThePreviousValues) {
    struct Case {
        const char* name;
        std::vector<int> clicks;
        wchar_t typed;
        int quote;
        const wchar_t* message;
    };
    const std::vector<Case> cases = {
        {"nothing checked", {IDC_LOAD_TAB}, 0, 0, L"区切り文字を選択してください。"},
        {"other left empty", {IDC_LOAD_OTHER}, 0, 0, L"区切り文字を入力してください。"},
        {"other equals the quote", {IDC_LOAD_OTHER}, L'\'', 2, kSameAsQuote},
        {"double quote twice", {IDC_LOAD_OTHER}, L'"', 1, kSameAsQuote},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_boxTexts.clear();
        ResultListLoadDlg dialog;
        dialog.title = L"検索結果一覧の読込形式";
        bool stillOpen = false;
        const INT_PTR result = Run(dialog, [&](HWND d) {
            for (int id : c.clicks) Click(d, id);
            if (c.typed) Type(d, IDC_LOAD_OTHER_TEXT, c.typed);
            Quote(d, IDC_LOAD_QUOTE, c.quote);
            Click(d, IDC_LOAD_SET);
            stillOpen = IsWindow(d) && IsWindowVisible(d);
            Click(d, IDC_LOAD_CANCEL);
        });
        EXPECT_EQ(result, 2);
        EXPECT_TRUE(stillOpen);
        ASSERT_EQ(g_boxTexts.size(), 1u);
        EXPECT_EQ(g_boxTexts[0], c.message);
        EXPECT_EQ(g_boxCaption, L"検索結果一覧の読込形式");
        EXPECT_EQ(dialog.delimiters, std::vector<std::string>{"\t"});
        EXPECT_EQ(dialog.quote, "");
    }
}

TEST_F(FormatDialog, OtherDelimiterTakesOnlyHalfWidthCharacters) {
    ResultListSaveDlg dialog;
    dialog.title = L"検索結果一覧の保存形式";
    std::wstring afterFullWidth = L"?", afterEmpty = L"?";
    size_t boxesAfterEmpty = 0;
    const INT_PTR result = Run(dialog, [&](HWND d) {
        Click(d, IDC_SAVE_OTHER);
        Type(d, IDC_SAVE_OTHER_TEXT, L'Ａ');
        afterFullWidth = Text(d, IDC_SAVE_OTHER_TEXT);
        PumpMessages(150);  // the box is answered
        SetDlgItemTextW(d, IDC_SAVE_OTHER_TEXT, L"");
        afterEmpty = Text(d, IDC_SAVE_OTHER_TEXT);
        boxesAfterEmpty = g_boxTexts.size();
        Type(d, IDC_SAVE_OTHER_TEXT, L'~');
        Click(d, IDC_SAVE_SET);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(afterFullWidth, L"");
    EXPECT_EQ(afterEmpty, L"");
    ASSERT_EQ(boxesAfterEmpty, 1u);  // emptying it again shows nothing
    EXPECT_EQ(g_boxTexts[0], L"区切り文字には半角の英数字または記号を入力してください。");
    EXPECT_EQ(dialog.delimiter, "~");
}

TEST_F(FormatDialog, SaveDialogGivesOneDelimiterAndQuote) {
    struct Case {
        const char* name;
        int click;  // 0: none
        wchar_t typed;
        int quote;
        INT_PTR result;
        std::string delimiter;
        std::string quoteText;
        const wchar_t* message;
    };
    const std::vector<Case> cases = {
        {"set at once", 0, 0, 0, 1, "\t", "", nullptr},
        {"comma and double quote", IDC_SAVE_COMMA, 0, 1, 1, ",", "\"", nullptr},
        {"semicolon", IDC_SAVE_SEMICOLON, 0, 2, 1, ";", "'", nullptr},
        {"space typed as other", IDC_SAVE_OTHER, L' ', 0, 1, " ", "", nullptr},
        {"other empty", IDC_SAVE_OTHER, 0, 0, 2, "\t", "", L"区切り文字を入力してください。"},
        {"other equals quote", IDC_SAVE_OTHER, L'\'', 2, 2, "\t", "", kSameAsQuote},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_boxTexts.clear();
        ResultListSaveDlg dialog;
        dialog.title = L"検索結果一覧の保存形式";
        bool radioMoved = true;
        const INT_PTR result = Run(dialog, [&](HWND d) {
            if (c.click) Click(d, c.click);
            radioMoved = c.click == 0 || !Checked(d, IDC_SAVE_TAB);
            if (c.typed) Type(d, IDC_SAVE_OTHER_TEXT, c.typed);
            Quote(d, IDC_SAVE_QUOTE, c.quote);
            Click(d, IDC_SAVE_SET);
            if (IsWindow(d) && IsWindowVisible(d)) SendMessageW(d, WM_CLOSE, 0, 0);
        });
        EXPECT_EQ(result, c.result);
        EXPECT_TRUE(radioMoved);
        EXPECT_EQ(dialog.delimiter, c.delimiter);
        EXPECT_EQ(dialog.quote, c.quoteText);
        if (c.message) {
            ASSERT_EQ(g_boxTexts.size(), 1u);
            EXPECT_EQ(g_boxTexts[0], c.message);
            EXPECT_EQ(g_boxCaption, L"検索結果一覧の保存形式");
        } else {
            EXPECT_TRUE(g_boxTexts.empty());
        }
        const auto options = dialog.Options();
        EXPECT_EQ(options.delimiters, std::vector<std::string>{c.delimiter});
        EXPECT_FALSE(options.collapse);
    }
}

TEST_F(FormatDialog, DefaultsWithoutAWindow) {
    ResultListLoadDlg load;
    EXPECT_EQ(load.Options().delimiters, std::vector<std::string>{"\t"});
    EXPECT_EQ(load.Options().quote, "");
    EXPECT_FALSE(load.Options().collapse);
    ResultListSaveDlg save;
    EXPECT_EQ(save.Options().delimiters, std::vector<std::string>{"\t"});
    EXPECT_EQ(save.Options().quote, "");
}

TEST_F(FormatDialog, Pictures) {
    ResultListLoadDlg load;
    load.title = L"検索結果一覧の読込形式";
    std::vector<std::wstring> texts;
    Run(load, [&](HWND d) {
        Click(d, IDC_LOAD_COMMA);
        Click(d, IDC_LOAD_OTHER);
        Type(d, IDC_LOAD_OTHER_TEXT, L'|');
        for (int id : {IDC_LOAD_DELIM_GROUP, IDC_LOAD_TAB, IDC_LOAD_SEMICOLON, IDC_LOAD_COMMA, IDC_LOAD_SPACE,
                       IDC_LOAD_OTHER, IDC_LOAD_COLLAPSE, IDC_LOAD_QUOTE_LABEL, IDC_LOAD_CANCEL, IDC_LOAD_SET})
            texts.push_back(Text(d, id));
        RedrawWindow(nullptr, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        SaveScreenshot(L"list_load_format.png");
        Click(d, IDC_LOAD_CANCEL);
    });
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"区切り文字", L"タブ", L"セミコロン", L"カンマ", L"スペース",
                                                 L"その他", L"連続した区切り文字は１文字として扱う", L"引用符文字",
                                                 L"キャンセル", L"設　定"}));
    ResultListSaveDlg save;
    save.title = L"検索結果一覧の保存形式";
    Run(save, [&](HWND d) {
        Click(d, IDC_SAVE_SPACE);
        Quote(d, IDC_SAVE_QUOTE, 1);
        RedrawWindow(nullptr, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        SaveScreenshot(L"list_save_format.png");
        Click(d, IDC_SAVE_CANCEL);
    });
}

}  // namespace
