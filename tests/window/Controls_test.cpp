// The control wrappers on the controls of a real dialog.

#include <gtest/gtest.h>

#include "TestFrame.h"
#include "foundation/window/CommonControl.h"
#include "foundation/StringUtil.h"
#include "foundation/window/ListBase.h"
#include "foundation/window/ListView.h"
#include "window_test_ids.h"

using namespace WINDOW;

namespace {

INT_PTR CALLBACK NullDialogProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dialog = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_HOSTED), frame.Frame(),
                                    NullDialogProc, 0);
        ASSERT_NE(dialog, nullptr);
    }
    void TearDown() override { DestroyWindow(dialog); }
    TestFrame frame{500, 400};
    HWND dialog = nullptr;
};

}  // namespace

TEST_F(ControlsTest, ListBoxFindsTheFirstMatchAndItemDataInAListWithStrings) {
    ListBox list(dialog, IDC_LIST);
    EXPECT_EQ(list.FindItemData(5), -1);  // empty list
    list.InsertItems(-1, {{L"192.168.1.10", 10}, {L"192.168.1.20", 20}, {L"server01", 30}, {L"192.168.1.30", 40}});
    EXPECT_EQ(list.GetCount(), 4);
    // The first item that begins with the text, item 0 included.
    EXPECT_EQ(list.FindString(L"192.168.1"), 0);
    EXPECT_EQ(list.FindString(L"SERVER"), 2);
    EXPECT_EQ(list.FindString(L"10.0"), -1);
    // Item data is found by walking the items (the list keeps strings).
    EXPECT_EQ(list.FindItemData(30), 2);
    EXPECT_EQ(list.FindItemData(99), -1);

    list.MoveItem(0, 3);
    EXPECT_EQ(list.GetText(3), L"192.168.1.10");
    EXPECT_EQ(list.GetItemData(3), 10);
    EXPECT_EQ(list.GetCurSel(), 3);
    list.ReplaceText(1, L"server02", 50);
    EXPECT_EQ(list.GetText(1), L"server02");
    EXPECT_EQ(list.GetItemData(1), 50);
    EXPECT_EQ(list.GetCurSel(), 1);
    EXPECT_EQ(list.GetTexts(), (std::list<std::wstring>{L"192.168.1.20", L"server02", L"192.168.1.30", L"192.168.1.10"}));
    list.ResetContent();
    EXPECT_EQ(list.GetCount(), 0);
}

TEST_F(ControlsTest, ComboBoxListOperationsAndItsEditText) {
    ComboBox combo(dialog, IDC_COMBO);
    EXPECT_EQ(combo.FindItemData(0), -1);
    combo.InsertItem(-1, L"WORKGROUP", 1);
    combo.InsertItem(-1, L"ドメイン", 2);
    combo.InsertItem(0, L"先頭", 3);
    EXPECT_EQ(combo.GetText(0), L"先頭");
    EXPECT_EQ(combo.FindItemData(2), 2);
    EXPECT_EQ(combo.FindString(L"work"), 1);
    combo.SetCurSel(2);
    EXPECT_EQ(combo.GetCurSel(), 2);
    // A negative index reads what is in the edit part.
    SetWindowTextW(combo.Handle(), L"手入力のホスト");
    EXPECT_EQ(combo.GetText(-1), L"手入力のホスト");
    ComboBox byHandle(GetDlgItem(dialog, IDC_COMBO));
    EXPECT_EQ(byHandle.GetCount(), 3);
    combo.DeleteString(0);
    EXPECT_EQ(combo.GetCount(), 2);
}

TEST_F(ControlsTest, EditNumbersButtonsAndTheCommonOperations) {
    EditBox edit(dialog, IDC_EDIT);
    struct Case {
        const wchar_t* text;
        bool number;
        long value;
    } cases[] = {{L"", false, 0},         {L"12a", false, 0},  {L"99999999999", true, 0},
                 {L"007", true, 7},       {L"-5", false, 0},   {L"65535", true, 65535}};
    for (const auto& c : cases) {
        SetWindowTextW(edit.Handle(), c.text);
        EXPECT_EQ(edit.IsNumber(), c.number) << c.text;
        EXPECT_EQ(edit.GetNumber(), c.value) << c.text;
    }
    edit.LimitText(3);
    EXPECT_EQ(SendMessageW(edit.Handle(), EM_GETLIMITTEXT, 0, 0), 3);

    Button button(dialog, IDC_BUTTON);
    EXPECT_EQ(button.GetText(), L"実　行");
    button.Disable();
    EXPECT_FALSE(IsWindowEnabled(button.Handle()));
    button.Enable();
    EXPECT_TRUE(IsWindowEnabled(button.Handle()));
    button.Hide();
    EXPECT_FALSE(IsWindowVisible(button.Handle()));
    button.Show();
    EXPECT_TRUE(IsWindowVisible(button.Handle()));

    // A control that is not there: every operation does nothing.
    StaticText missing(dialog, 9999);
    EXPECT_EQ(missing.Handle(), nullptr);
    missing.Show();
    EXPECT_EQ(missing.GetText(), L"");
    ListBox noList(dialog, 9998);
    EXPECT_EQ(noList.GetCount(), 0);
    EXPECT_EQ(noList.FindString(L"x"), -1);
}

TEST_F(ControlsTest, ListViewReadsEveryCellAndResetsToNothing) {
    WINDOW::ListView view(dialog, IDC_LISTVIEW);
    EXPECT_TRUE(view.GetAllItems().empty());
    view.AddColumn(L"IPv4アドレス", 100);
    view.AddColumn(L"ホスト名", 100);
    view.AddColumn(L"ベンダー名", 100);
    EXPECT_EQ(view.GetColumnCount(), 3);
    const std::wstring longCell(2000, L'長');
    view.AddRow({L"192.168.10.1", L"ルーター", L"株式会社テスト"});
    view.AddRow({L"192.168.10.20", L"事務所-PC01", longCell});
    view.AddRow({L"192.168.10.30"});
    const auto rows = view.GetAllItems();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (std::vector<std::wstring>{L"192.168.10.1", L"ルーター", L"株式会社テスト"}));
    EXPECT_EQ(rows[1][2], std::wstring(1023, L'長'));
    EXPECT_EQ(rows[2], (std::vector<std::wstring>{L"192.168.10.30", L"", L""}));
    const auto ansi = view.GetAllItemsAnsi();
    EXPECT_EQ(ansi[0][1], STRING::WideToMultiByte(L"ルーター", CP_ACP));
    view.Reset();
    EXPECT_EQ(view.GetItemCount(), 0);
    EXPECT_EQ(view.GetColumnCount(), 0);
    EXPECT_TRUE(view.GetAllItems().empty());
}
