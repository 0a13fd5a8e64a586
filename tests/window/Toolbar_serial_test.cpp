// The toolbar in a real frame: three icon sizes and the overflow menu.

#include <gtest/gtest.h>

#include <vector>

#include "TestFrame.h"
#include "foundation/window/Toolbar.h"
#include "window_test_ids.h"

using namespace WINDOW;

namespace {

const std::vector<ToolbarButton> kButtons = {
    {100, IDI_TEST1, L"検索設定"},   {101, IDI_TEST2, L"検索開始"},   {-1, 8, L""},
    {102, IDI_TEST3, L"結果一覧"},   {103, IDI_TEST4, L"IPアドレス計算"}, {-1, 8, L""},
    {104, IDI_TEST5, L"ポートスキャン"}, {105, IDI_TEST6, L"パケットキャプチャ"}, {106, IDI_TEST7, L"コマンド実行"},
};

std::vector<int> Commands() {
    std::vector<int> ids;
    for (const auto& b : kButtons)
        if (b.command >= 0) ids.push_back(b.command);
    return ids;
}

std::vector<int> MenuIds(HMENU menu) {
    std::vector<int> ids;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) ids.push_back(static_cast<int>(GetMenuItemID(menu, i)));
    return ids;
}

void SetFrameWidth(TestFrame& frame, Toolbar& toolbar, int width) {
    SetWindowPos(frame.Frame(), nullptr, 0, 0, width, 400, SWP_NOMOVE | SWP_NOZORDER);
    toolbar.Resize();
    PumpMessages(20);
}

HWND g_menuSeen = nullptr;
void CALLBACK CloseMenu(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    g_menuSeen = FindWindowW(L"#32768", nullptr);
    EndMenu();
}

}  // namespace

TEST(Toolbar, ThreeIconSizesAndTheOverflowMenuListsExactlyTheHiddenButtons) {
    TestFrame frame(960, 400);
    auto toolbar = Toolbar::Create(frame.Frame(), GetModuleHandleW(nullptr));
    ASSERT_NE(toolbar, nullptr);
    EXPECT_EQ(GetDlgCtrlID(toolbar->Handle()), Toolbar::kControlId);
    toolbar->SetButtons(kButtons);
    // 7 buttons, 2 separators and the overflow button.
    EXPECT_EQ(SendMessageW(toolbar->Handle(), TB_BUTTONCOUNT, 0, 0), 10);
    EXPECT_EQ(toolbar->GetButtonText(103), L"IPアドレス計算");

    for (const auto& [key, pixels] : Toolbar::IconSizeTable()) {
        SetFrameWidth(frame, *toolbar, 960);
        toolbar->SetIconSize(key);
        EXPECT_EQ(toolbar->GetIconSize(), pixels);
        // Wide enough: every button shows and the overflow button is hidden.
        for (int id : Commands()) EXPECT_FALSE(toolbar->IsButtonHidden(id)) << id << " at " << pixels;
        EXPECT_TRUE(toolbar->IsButtonHidden(Toolbar::kOverflowCommand));
        RECT rc{};
        GetWindowRect(toolbar->Handle(), &rc);
        EXPECT_GE(rc.bottom - rc.top, pixels);

        // Narrowed: buttons go from the right end into the overflow menu.
        SetFrameWidth(frame, *toolbar, 4 * (pixels + 6) + pixels + 30);
        EXPECT_FALSE(toolbar->IsButtonHidden(Toolbar::kOverflowCommand));
        std::vector<int> hidden;
        bool seenHidden = false;
        for (int id : Commands()) {
            const bool isHidden = toolbar->IsButtonHidden(id);
            if (isHidden) hidden.push_back(id);
            // Once one is hidden, every one after it is too.
            EXPECT_TRUE(!seenHidden || isHidden) << id;
            seenHidden = seenHidden || isHidden;
        }
        EXPECT_FALSE(hidden.empty());
        EXPECT_FALSE(toolbar->IsButtonHidden(100));
        HMENU menu = toolbar->BuildOverflowMenu();
        EXPECT_EQ(MenuIds(menu), hidden);
        DestroyMenu(menu);
    }

    // A disabled hidden button is offered greyed.
    SendMessageW(toolbar->Handle(), TB_ENABLEBUTTON, 106, FALSE);
    HMENU menu = toolbar->BuildOverflowMenu();
    EXPECT_NE(GetMenuState(menu, 106, MF_BYCOMMAND) & MF_GRAYED, 0u);
    EXPECT_EQ(GetMenuState(menu, MenuIds(menu).front(), MF_BYCOMMAND) & MF_GRAYED, 0u);
    DestroyMenu(menu);

    // The drop-down shows the menu under the overflow button.
    NMTOOLBARW notification{};
    notification.iItem = Toolbar::kOverflowCommand;
    SetTimer(nullptr, 0, 100, CloseMenu);
    toolbar->ShowDropDown(&notification, frame.Frame());
    EXPECT_NE(g_menuSeen, nullptr);

    // Widened again, the overflow button goes away.
    SetFrameWidth(frame, *toolbar, 960);
    EXPECT_TRUE(toolbar->IsButtonHidden(Toolbar::kOverflowCommand));
    EXPECT_THROW(toolbar->SetIconSize(3), std::out_of_range);
}
