// The window library driven through real windows: handler maps, dialogs,
// MDI children of the library and subclassed controls.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include <windows.h>
#include <commctrl.h>

#include "TestFrame.h"
#include "foundation/window/ResourceMenu.h"
#include "foundation/window/Window.h"
#include "window_test_ids.h"

using namespace WINDOW;

namespace {

class TestDialog : public Dialog {
public:
    explicit TestDialog(HWND hwnd) : Dialog(hwnd) {
        SetMsgHandler(WM_INITDIALOG, [this](HWND, UINT, WPARAM, LPARAM) -> INT_PTR {
            ++initCount;
            return TRUE;
        });
        SetCommand(IDC_BUTTON, [this](WORD code, LPARAM) { lastCode = code; });
    }
    int initCount = 0;
    int lastCode = -1;
};

INT_PTR CALLBACK NullDialogProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

}  // namespace

TEST(WindowLibrary, HandlerMapsRouteMessagesOfAnMdiChild) {
    TestFrame frame;
    std::unique_ptr<WindowT<long>> object;
    WindowT<long>* made = WindowT<long>::CreateMdiChild(
        [&object](HWND hwnd) {
            object = std::make_unique<MDIChildWindow>(hwnd);
            return object.get();
        },
        frame.Client(), L"子ウィンドウ");
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(made, object.get());
    HWND hwnd = made->Handle();
    EXPECT_EQ(FindWindowObject(hwnd), made);
    EXPECT_EQ(WindowT<long>::Procedure().Find(hwnd), &made->Events());
    // The creation map left the broadcast set.
    EXPECT_EQ(WindowT<long>::Procedure().Listeners().Size(), 0u);

    // A registered handler answers; a second one for the same id is dropped.
    EXPECT_TRUE(made->SetMsgHandler(WM_APP, [](HWND, UINT, WPARAM w, LPARAM) -> LRESULT { return 100 + w; }));
    EXPECT_FALSE(made->SetMsgHandler(WM_APP, [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return -1; }));
    EXPECT_EQ(SendMessageW(hwnd, WM_APP, 5, 0), 105);

    // The handler runs outside the map's lock: it may add handlers to its own
    // map, and another thread can take the lock meanwhile.
    made->SetMsgHandler(WM_APP + 1, [made](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
        made->SetMsgHandler(WM_APP + 2, [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 7; });
        std::atomic<bool> took{false};
        std::thread other([&] {
            if (made->Events().Lock().TryEnter()) {
                took = true;
                made->Events().Lock().Leave();
            }
        });
        other.join();
        return took ? 1 : 0;
    });
    EXPECT_EQ(SendMessageW(hwnd, WM_APP + 1, 0, 0), 1);
    EXPECT_EQ(SendMessageW(hwnd, WM_APP + 2, 0, 0), 7);

    // Window messages without a handler get the MDI child's default handling.
    SetWindowTextW(hwnd, L"新しい題");
    wchar_t title[64] = {};
    GetWindowTextW(hwnd, title, 64);
    EXPECT_STREQ(title, L"新しい題");

    // Commands: an id with an entry is handled (0), others are not (1).
    int got = -1;
    made->SetCommand(300, [&got](WORD code, LPARAM) { got = code; });
    EXPECT_EQ(made->OnCommand(hwnd, WM_COMMAND, MAKEWPARAM(300, 9), 0), 0);
    EXPECT_EQ(got, 9);
    EXPECT_EQ(made->OnCommand(hwnd, WM_COMMAND, MAKEWPARAM(301, 9), 0), 1);

    // A second child reuses the one window class.
    std::unique_ptr<WindowT<long>> second;
    WindowT<long>* made2 = WindowT<long>::CreateMdiChild(
        [&second](HWND h) {
            second = std::make_unique<MDIChildWindow>(h);
            return second.get();
        },
        frame.Client());
    ASSERT_NE(made2, nullptr);
    wchar_t class1[64] = {}, class2[64] = {};
    GetClassNameW(hwnd, class1, 64);
    GetClassNameW(made2->Handle(), class2, 64);
    EXPECT_STREQ(class1, class2);
    EXPECT_EQ(std::wstring(class1), MakeClassName());
    EXPECT_EQ(std::wstring(class1).rfind(L"WINDOW_CLASS(", 0), 0u);

    // Without an MDI client there is no child, no factory call, and the
    // creation map does not stay in the broadcast set.
    bool called = false;
    EXPECT_EQ(WindowT<long>::CreateMdiChild(
                  [&called](HWND) -> WindowT<long>* {
                      called = true;
                      return nullptr;
                  },
                  nullptr),
              nullptr);
    EXPECT_FALSE(called);
    EXPECT_EQ(WindowT<long>::Procedure().Listeners().Size(), 0u);

    // Removal on destroy: the object's entries go with it.
    SendMessageW(frame.Client(), WM_MDIDESTROY, reinterpret_cast<WPARAM>(hwnd), 0);
    object.reset();
    EXPECT_EQ(WindowT<long>::Procedure().Find(hwnd), nullptr);
    EXPECT_EQ(FindWindowObject(hwnd), nullptr);
    second.reset();
}

TEST(WindowLibrary, DialogsGetTheirOwnObjectsAndFailedCreationLeavesNoMap) {
    TestFrame frame;
    std::vector<std::unique_ptr<TestDialog>> dialogs;
    auto factory = [&dialogs](HWND hwnd) -> WindowT<int>* {
        dialogs.push_back(std::make_unique<TestDialog>(hwnd));
        return dialogs.back().get();
    };
    HWND first = Dialog::Create(IDD_POPUP, frame.Frame(), factory);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(WindowT<int>::Procedure().Listeners().Size(), 0u);
    HWND second = Dialog::Create(IDD_POPUP, frame.Frame(), factory);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[0]->Handle(), first);
    EXPECT_EQ(dialogs[1]->Handle(), second);
    // WM_INITDIALOG reached each new object once, through its own map.
    EXPECT_EQ(dialogs[0]->initCount, 1);
    EXPECT_EQ(dialogs[1]->initCount, 1);

    // A button click reaches the command table of the dialog it belongs to.
    SendMessageW(second, WM_COMMAND, MAKEWPARAM(IDC_BUTTON, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(second, IDC_BUTTON)));
    EXPECT_EQ(dialogs[1]->lastCode, BN_CLICKED);
    EXPECT_EQ(dialogs[0]->lastCode, -1);

    // A template that does not exist: no dialog, no factory call, and the
    // creation map is not left behind in the broadcast set.
    bool called = false;
    HWND missing = Dialog::Create(4242, frame.Frame(), [&called](HWND) -> WindowT<int>* {
        called = true;
        return nullptr;
    });
    EXPECT_EQ(missing, nullptr);
    EXPECT_FALSE(called);
    EXPECT_EQ(WindowT<int>::Procedure().Listeners().Size(), 0u);
    // A message for a handle without an own map is not handled (0).
    HWND plain = CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 1, 1, frame.Frame(), nullptr, nullptr, nullptr);
    EXPECT_EQ(WindowT<int>::StaticProc(plain, WM_APP, 0, 0), 0);

    DestroyWindow(first);
    DestroyWindow(second);
    dialogs.clear();
    EXPECT_EQ(WindowT<int>::Procedure().Find(first), nullptr);
}

TEST(WindowLibrary, SubclassesRouteControlMessagesAndRemoveOnlyTheirOwn) {
    TestFrame frame;
    HWND dialog = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_POPUP), frame.Frame(),
                                     NullDialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    auto a = std::make_unique<WindowSubclass>(dialog, IDC_EDIT);
    auto b = std::make_unique<WindowSubclass>(GetDlgItem(dialog, IDC_EDIT));
    EXPECT_EQ(b->SubclassId(), a->SubclassId() + 1);
    int seenA = 0, seenB = 0;
    a->SubclassEvents().Set(WM_APP, [&seenA](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        ++seenA;
        return DefSubclassProc(h, m, w, l);
    });
    b->SubclassEvents().Set(WM_APP, [&seenB](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        ++seenB;
        return DefSubclassProc(h, m, w, l);
    });
    HWND edit = GetDlgItem(dialog, IDC_EDIT);
    SendMessageW(edit, WM_APP, 0, 0);
    EXPECT_EQ(seenA, 1);
    EXPECT_EQ(seenB, 1);
    // Messages without a handler reach the edit control itself.
    SetWindowTextW(edit, L"192.168.0.1");
    EXPECT_EQ(GetWindowTextLengthW(edit), 11);
    b.reset();
    SendMessageW(edit, WM_APP, 0, 0);
    EXPECT_EQ(seenA, 2);
    EXPECT_EQ(seenB, 1);
    a.reset();
    DestroyWindow(dialog);
}

namespace {

// A dialog that registers its own map in the pair of the self-registering
// windows, as the port scan and packet capture windows do.
struct SelfRegisteringDialog {
    EventMap<int> creation;
    EventMap<int> events;
    HWND hwnd = nullptr;
    int inits = 0;
    int commands = 0;
    SelfRegisteringDialog() {
        creation.Set(WM_INITDIALOG, [this](HWND h, UINT, WPARAM, LPARAM l) -> INT_PTR {
            if (l != reinterpret_cast<LPARAM>(this)) return 0;  // another window's creation
            DlgObjectMap::Instance().Erase(&creation);
            hwnd = h;
            DlgEventMaps::Instance().Add(h, &events);
            return 0;
        });
        events.Set(WM_INITDIALOG, [this](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return ++inits, TRUE; });
        events.Set(WM_APP + 5, [this](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return ++commands, TRUE; });
        DlgObjectMap::Instance().Insert(&creation);
    }
    ~SelfRegisteringDialog() {
        DlgObjectMap::Instance().Erase(&creation);
        DlgEventMaps::Instance().Remove(hwnd, &events);
    }
};

}  // namespace

TEST(WindowLibrary, SelfRegisteringDialogsAttachThemselvesAtCreation) {
    TestFrame frame(400, 300);
    SelfRegisteringDialog a, b;
    HWND ha = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_POPUP), frame.Frame(),
                                 DlgObjectMap::WindowProc, reinterpret_cast<LPARAM>(&a));
    ASSERT_NE(ha, nullptr);
    EXPECT_EQ(a.hwnd, ha);
    EXPECT_EQ(a.inits, 1);
    EXPECT_EQ(b.hwnd, nullptr);  // b's creation map saw a's creation and stayed
    EXPECT_TRUE(DlgObjectMap::Instance().Contains(&b.creation));
    HWND hb = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_POPUP), frame.Frame(),
                                 DlgObjectMap::WindowProc, reinterpret_cast<LPARAM>(&b));
    ASSERT_NE(hb, nullptr);
    EXPECT_EQ(b.inits, 1);
    EXPECT_EQ(a.inits, 1);
    SendMessageW(ha, WM_APP + 5, 0, 0);
    EXPECT_EQ(a.commands, 1);
    EXPECT_EQ(b.commands, 0);
    EXPECT_EQ(DlgObjectMap::Instance().Size(), 0u);
    DestroyWindow(ha);
    DestroyWindow(hb);
}

TEST(WindowLibrary, MenusFromTheStringTable) {
    HMENU bar = CreateMenu();
    HMENU popup = InsertResourceMenu(bar, 0, IDS_MENU_FILE, {IDS_ITEM_OPEN, IDS_ITEM_SAVE, -2, IDS_ITEM_CLOSE, -1, IDS_ITEM_OPEN});
    ASSERT_NE(popup, nullptr);
    wchar_t text[64] = {};
    GetMenuStringW(bar, 0, text, 64, MF_BYPOSITION);
    EXPECT_STREQ(text, L"ファイル(&F)");
    EXPECT_EQ(GetMenuItemCount(popup), 4);
    EXPECT_EQ(GetMenuItemID(popup, 1), static_cast<UINT>(IDS_ITEM_SAVE));
    EXPECT_NE(GetMenuState(popup, 2, MF_BYPOSITION) & MF_SEPARATOR, 0u);
    GetMenuStringW(popup, IDS_ITEM_CLOSE, text, 64, MF_BYCOMMAND);
    EXPECT_STREQ(text, L"閉じる(&C)");
    DestroyMenu(bar);
}
