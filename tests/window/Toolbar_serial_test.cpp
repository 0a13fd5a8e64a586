// The toolbar in a real frame: three icon sizes and the overflow menu.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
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

// A size x size rendering on white: by `draw` into a memory DC, as BGRA.
template <class Draw>
std::vector<DWORD> Render(int size, Draw draw) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = size;
    info.bmiHeader.biHeight = -size;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all{0, 0, size, size};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    draw(dc);
    GdiFlush();
    std::vector<DWORD> pixels(static_cast<DWORD*>(bits), static_cast<DWORD*>(bits) + size * size);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return pixels;
}

// The largest difference of one colour channel between two renderings.
int ChannelDistance(const std::vector<DWORD>& a, const std::vector<DWORD>& b) {
    int worst = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        for (int shift = 0; shift < 24; shift += 8)
            worst = std::max(worst, std::abs(static_cast<int>((a[i] >> shift) & 0xFF) -
                                             static_cast<int>((b[i] >> shift) & 0xFF)));
    return a.size() == b.size() ? worst : 256;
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

TEST(Toolbar, EveryButtonShowsItsOwnIconInEverySizeAndAMissingIconKeepsItsPlace) {
    TestFrame frame(960, 400);
    auto toolbar = Toolbar::Create(frame.Frame(), GetModuleHandleW(nullptr));
    ASSERT_NE(toolbar, nullptr);
    constexpr int kMissing = 999;  // no such icon in the program
    std::vector<ToolbarButton> buttons = kButtons;
    buttons.insert(buttons.begin() + 3, {107, kMissing, L"欠落"});
    buttons.push_back({108, IDI_TEST1, L"同じ絵"});
    toolbar->SetButtons(buttons);

    std::vector<std::pair<int, int>> shown;  // command, icon
    for (const auto& b : buttons)
        if (b.command >= 0) shown.emplace_back(b.command, b.iconOrWidth);
    shown.emplace_back(Toolbar::kOverflowCommand, IDI_OVERFLOW);
    // Seen in reverse, the sizes are each loaded after the first one.
    const auto& table = Toolbar::IconSizeTable();
    for (auto it = table.rbegin(); it != table.rend(); ++it) {
        const auto [key, size] = *it;
        toolbar->SetIconSize(key);
        auto list = reinterpret_cast<HIMAGELIST>(SendMessageW(toolbar->Handle(), TB_GETIMAGELIST, 0, 0));
        ASSERT_NE(list, nullptr);
        // One image an icon: the second button of one icon shares its image.
        EXPECT_EQ(ImageList_GetImageCount(list), 9) << size;
        for (const auto& [command, iconId] : shown) {
            TBBUTTONINFOW info{};
            info.cbSize = sizeof(info);
            info.dwMask = TBIF_IMAGE;
            ASSERT_GE(SendMessageW(toolbar->Handle(), TB_GETBUTTONINFOW, command, reinterpret_cast<LPARAM>(&info)), 0);
            const auto got = Render(size, [&](HDC dc) { ImageList_Draw(list, info.iImage, dc, 0, 0, ILD_NORMAL); });
            if (iconId == kMissing) {
                // The system's application icon, scaled by the image list:
                // something shows in its place.
                const auto white = Render(size, [](HDC) {});
                EXPECT_GT(ChannelDistance(white, got), 64) << "button " << command << " at " << size;
                continue;
            }
            HICON expected = static_cast<HICON>(
                LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(iconId), IMAGE_ICON, size, size, 0));
            ASSERT_NE(expected, nullptr);
            const auto want = Render(size, [&](HDC dc) { DrawIconEx(dc, 0, 0, expected, size, size, 0, nullptr, DI_NORMAL); });
            EXPECT_LE(ChannelDistance(want, got), 2) << "button " << command << " at " << size;
            DestroyIcon(expected);
        }
    }
}
