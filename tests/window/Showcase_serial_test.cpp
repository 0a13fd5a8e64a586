// What a user sees: a frame with the toolbar, a tool window whose list shows
// Japanese rows, and a message box centred on it. The screen is saved as
// toolkit_showcase.png beside the test executable.

#include <gtest/gtest.h>

#include "TestFrame.h"
#include "foundation/window/BaseMdiChild.h"
#include "foundation/window/ListView.h"
#include "foundation/window/Toolbar.h"
#include "window_test_ids.h"

namespace {

class ResultTool : public BaseMdiChild {
public:
    ResultTool() : BaseMdiChild(true) {}
    static INT_PTR CALLBACK DialogProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }
};

}  // namespace

TEST(Showcase, FrameToolbarToolWindowListAndCentredBox) {
    TestFrame frame(900, 600);
    auto toolbar = WINDOW::Toolbar::Create(frame.Frame(), GetModuleHandleW(nullptr));
    ASSERT_NE(toolbar, nullptr);
    toolbar->SetButtons({{100, IDI_TEST1, L"検索設定"},
                         {101, IDI_TEST2, L"検索開始"},
                         {-1, 8, L""},
                         {102, IDI_TEST3, L"結果一覧"},
                         {103, IDI_TEST4, L"IPアドレス計算"},
                         {104, IDI_TEST5, L"ポートスキャン"},
                         {-1, 8, L""},
                         {105, IDI_TEST6, L"パケットキャプチャ"},
                         {106, IDI_TEST7, L"コマンド実行"}});
    toolbar->SetIconSize(1);
    RECT tb{}, client{};
    GetWindowRect(toolbar->Handle(), &tb);
    GetClientRect(frame.Frame(), &client);
    const int top = tb.bottom - tb.top;
    MoveWindow(frame.Client(), 0, top, client.right, client.bottom - top, TRUE);

    ResultTool tool;
    HWND child = tool.RegistMdiChild(GetModuleHandleW(nullptr), frame.Client(), L"IDD_TEST_RESULT", L"検索結果一覧",
                                     IDD_HOSTED, &ResultTool::DialogProc, IDI_TEST3, false);
    ASSERT_NE(child, nullptr);
    HWND dialog = tool.GetDialogHandle();
    SetDlgItemTextW(dialog, IDC_EDIT, L"server01.example.local");
    WINDOW::ListView view(dialog, IDC_LISTVIEW);
    view.AddColumn(L"IPv4アドレス", 110);
    view.AddColumn(L"ホスト名", 110);
    view.AddColumn(L"ベンダー名", 140);
    view.AddRow({L"192.168.10.1", L"ルーター", L"株式会社ネットワーク"});
    view.AddRow({L"192.168.10.20", L"事務所-PC01", L"仮想マシン"});
    view.AddRow({L"192.168.10.31", L"会議室プリンター", L"印刷機器工業"});
    PumpMessages(100);

    SeenBox seen;
    AnswerNextBox(&seen, IDOK, L"toolkit_showcase.png");
    tool.MessageBox(L"検索が完了しました。\n3 台のホストが見つかりました。", nullptr, MB_ICONINFORMATION);
    ASSERT_TRUE(seen.seen);
    // The hosted dialog has no title: the box takes the tool window's.
    EXPECT_EQ(seen.caption, L"検索結果一覧");
    tool.CloseMdiChild();
}
