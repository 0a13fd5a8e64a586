// The message send window in the main window, driven through its messages:
// opening it, the field rules, sends through the stand-in message program,
// the outcome boxes, the opener of the host window and closing the program
// while a send runs.

#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MainWindowRun.h"
#include "ProgramRun.h"
#include "TestFrame.h"
#include "app/MainDlg.h"
#include "foundation/SystemQueries.h"
#include "foundation/window/EnterKey.h"
#include "foundation/window/WindowUtil.h"
#include "msgsend/FakeMsg.h"
#include "resources/msg_send_ids.h"
#include "resources/resource_ids.h"
#include "tools/msgsend/SendMsgDlg.h"

using namespace TESTS;

namespace {

const std::wstring kFailed = L"メッセージの送信に失敗しました。\n\n";

// Presses a button (OK unless told) in every message box this thread shows
// and keeps their texts.
class Boxes {
public:
    explicit Boxes(int button = IDOK) {
        _button = button;
        _texts.clear();
        _last = nullptr;
        _timer = SetTimer(nullptr, 0, 30, &Boxes::_tick);
    }
    ~Boxes() { KillTimer(nullptr, _timer); }
    std::vector<std::wstring> Take() {
        auto texts = _texts;
        _texts.clear();
        return texts;
    }

private:
    static void CALLBACK _tick(HWND, UINT, UINT_PTR, DWORD) {
        HWND box = ShownBox();
        if (!box || box == _last) return;
        _last = box;
        _texts.push_back(SYSTEM::GetWindowTextString(GetDlgItem(box, 0xFFFF)));
        PostMessageW(box, WM_COMMAND, static_cast<WPARAM>(_button), 0);
    }
    static inline int _button = IDOK;
    static inline std::vector<std::wstring> _texts;
    static inline HWND _last = nullptr;
    UINT_PTR _timer = 0;
};

HWND MdiClientOf(HWND frame) { return FindWindowExW(frame, nullptr, L"MDICLIENT", nullptr); }

SendMsgDlg* OpenFromMenu(HWND frame) {
    SendMessageW(frame, WM_COMMAND, IDM_SEND_MESSAGE, 0);
    PumpMessages(150);
    SendMsgDlg* dlg = SendMsgDlg::Current();
    return dlg && dlg->GetMdiChildHandle() ? dlg : nullptr;
}

void Click(HWND dialog, int id) {
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

void Fill(HWND dialog, const std::wstring& host, const std::wstring& user, const std::wstring& message) {
    SetDlgItemTextW(dialog, IDC_MSG_HOST, host.c_str());
    SetDlgItemTextW(dialog, IDC_MSG_USER, user.c_str());
    SetDlgItemTextW(dialog, IDC_MSG_TEXT, message.c_str());
}

bool WaitIdle(SendMsgDlg& dlg, DWORD limitMs = 30000) {
    const bool idle = PumpUntil([&dlg] { return !dlg.IsSending(); }, limitMs);
    PumpMessages(200);
    return idle;
}

struct NoEnterKey {
    SYSTEM::ScopedSlot<SYSTEM::EnterKeySlot> slot{[] { return false; }};
};

}  // namespace

TEST(SendMsgWindow, OpensFromTheMenuOnlyWithAMessageProgram) {
    TempDir dir;
    const std::wstring settings = WriteSettings(dir, "");
    {
        SYSTEM::ScopedSlot<SYSTEM::MsgProgramSlot> none{[] { return std::wstring(); }};
        RunMainWindow(settings, [&](HWND frame) {
            EXPECT_FALSE(MainDlg::Instance()->HasCommand(IDM_SEND_MESSAGE));
            EXPECT_FALSE(MainDlg::Instance()->HasCommand(IDT_SEND_MESSAGE));
            EXPECT_TRUE(GetMenuState(GetMenu(frame), IDM_SEND_MESSAGE, MF_BYCOMMAND) & MF_GRAYED);
            SendMessageW(frame, WM_COMMAND, IDM_SEND_MESSAGE, 0);
            PumpMessages(100);
            ASSERT_NE(SendMsgDlg::Current(), nullptr);
            EXPECT_EQ(SendMsgDlg::Current()->GetMdiChildHandle(), nullptr);
        });
    }
    FakeMsg fake;
    RunMainWindow(settings, [&](HWND frame) {
        EXPECT_TRUE(MainDlg::Instance()->HasCommand(IDM_SEND_MESSAGE));
        EXPECT_FALSE(GetMenuState(GetMenu(frame), IDM_SEND_MESSAGE, MF_BYCOMMAND) & MF_GRAYED);
        HWND toolbar = FindWindowExW(frame, nullptr, TOOLBARCLASSNAMEW, nullptr);
        ASSERT_NE(toolbar, nullptr);
        EXPECT_TRUE(SendMessageW(toolbar, TB_ISBUTTONENABLED, IDT_SEND_MESSAGE, 0));
        SendMsgDlg* dlg = OpenFromMenu(frame);
        ASSERT_NE(dlg, nullptr);
        HWND child = dlg->GetMdiChildHandle();
        EXPECT_EQ(SYSTEM::GetWindowTextString(child), L"メッセージ送信");
        EXPECT_FALSE(GetWindowLongPtrW(child, GWL_STYLE) & WS_THICKFRAME);
        HWND dialog = dlg->GetDialogHandle();
        // Start: no time limit, the seconds field greyed with 60 in it, the
        // edits limited, the focus on the host.
        EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_MSG_UNLIMITED), static_cast<UINT>(BST_CHECKED));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_MSG_SECONDS)));
        EXPECT_EQ(SYSTEM::GetWindowTextString(GetDlgItem(dialog, IDC_MSG_SECONDS)), L"60");
        EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDC_MSG_HOST));
        for (const auto& [id, limit] : std::vector<std::pair<int, LRESULT>>{
                 {IDC_MSG_HOST, 63}, {IDC_MSG_USER, 20}, {IDC_MSG_SECONDS, 3}, {IDC_MSG_TEXT, 255}})
            EXPECT_EQ(SendDlgItemMessageW(dialog, id, EM_GETLIMITTEXT, 0, 0), limit) << id;
        CheckRadioButton(dialog, IDC_MSG_UNLIMITED, IDC_MSG_LIMITED, IDC_MSG_LIMITED);
        Click(dialog, IDC_MSG_LIMITED);
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_MSG_SECONDS)));
        // Again: the same window comes to the front.
        EXPECT_EQ(OpenFromMenu(frame), dlg);
        EXPECT_EQ(dlg->GetMdiChildHandle(), child);
    });
}

TEST(SendMsgWindow, FieldRules) {
    TempDir dir;
    const std::wstring settings = WriteSettings(dir, "");
    FakeMsg fake;
    NoEnterKey noEnter;
    RunMainWindow(settings, [&](HWND frame) {
        SendMsgDlg* dlg = OpenFromMenu(frame);
        ASSERT_NE(dlg, nullptr);
        HWND dialog = dlg->GetDialogHandle();
        CheckRadioButton(dialog, IDC_MSG_UNLIMITED, IDC_MSG_LIMITED, IDC_MSG_LIMITED);
        Click(dialog, IDC_MSG_LIMITED);
        const std::wstring label63(63, L'a');
        const std::wstring longMessage = std::wstring(200, L'x') + L"\r\n" + std::wstring(54, L'y');  // 255 with LF
        struct Case {
            int id;
            std::wstring text;
            bool ok;
        } cases[] = {
            {IDC_MSG_SECONDS, L"0", false},
            {IDC_MSG_SECONDS, L"601", false},
            {IDC_MSG_SECONDS, L"1", true},
            {IDC_MSG_SECONDS, L"600", true},
            {IDC_MSG_SECONDS, L"", false},
            {IDC_MSG_USER, L"...", false},
            {IDC_MSG_USER, L"a/b", false},
            {IDC_MSG_USER, L"   ", false},
            {IDC_MSG_USER, L"taro yamada", true},
            {IDC_MSG_USER, std::wstring(20, L'u'), true},
            {IDC_MSG_HOST, L"fe80::1", true},
            {IDC_MSG_HOST, L"192.0.2.1", true},
            {IDC_MSG_HOST, label63, true},
            {IDC_MSG_HOST, L"bad host", false},
            {IDC_MSG_TEXT, longMessage, true},
            {IDC_MSG_TEXT, longMessage + L"z", false},
            {IDC_MSG_TEXT, L"", false},
        };
        Boxes boxes;
        for (const auto& c : cases) {
            SetDlgItemTextW(dialog, c.id, c.text.c_str());
            EXPECT_EQ(dlg->CheckField(c.id, true), c.ok) << c.id << " " << c.text.size();
            PumpMessages(80);
            const auto texts = boxes.Take();
            if (c.ok) {
                EXPECT_TRUE(texts.empty()) << c.id;
            } else {
                ASSERT_EQ(texts.size(), 1u) << c.id;
                EXPECT_EQ(texts[0], SendMsgDlg::InputRules().at(c.id).message) << c.id;
                EXPECT_EQ(GetFocus(), GetDlgItem(dialog, c.id));
            }
        }
        // The typed limits: 64 characters do not fit the host field.
        SetDlgItemTextW(dialog, IDC_MSG_HOST, L"");
        SendDlgItemMessageW(dialog, IDC_MSG_HOST, EM_REPLACESEL, FALSE,
                            reinterpret_cast<LPARAM>(std::wstring(64, L'h').c_str()));
        EXPECT_EQ(SYSTEM::GetWindowTextString(GetDlgItem(dialog, IDC_MSG_HOST)).size(), 63u);
        // A lenient check accepts an empty field; with no time limit the
        // seconds are not looked at.
        SetDlgItemTextW(dialog, IDC_MSG_USER, L"");
        EXPECT_TRUE(dlg->CheckField(IDC_MSG_USER, false));
        SetDlgItemTextW(dialog, IDC_MSG_SECONDS, L"0");
        CheckRadioButton(dialog, IDC_MSG_UNLIMITED, IDC_MSG_LIMITED, IDC_MSG_UNLIMITED);
        Click(dialog, IDC_MSG_UNLIMITED);
        EXPECT_TRUE(dlg->CheckField(IDC_MSG_SECONDS, true));
        PumpMessages(80);
        EXPECT_TRUE(boxes.Take().empty());
        // A refused field stops the send before the program runs.
        Fill(dialog, L"host1", L"a/b", L"hello");
        Click(dialog, IDC_MSG_SEND);
        PumpMessages(100);
        EXPECT_FALSE(dlg->IsSending());
        EXPECT_EQ(boxes.Take(), std::vector<std::wstring>{SendMsgDlg::InputRules().at(IDC_MSG_USER).message});
        EXPECT_FALSE(fake.Ran());
    });
}

TEST(SendMsgWindow, SendsThroughTheProgramAndShowsTheOutcome) {
    TempDir dir;
    const std::wstring settings = WriteSettings(dir, "");
    FakeMsg fake;
    NoEnterKey noEnter;
    RunMainWindow(settings, [&](HWND frame) {
        SendMsgDlg* dlg = OpenFromMenu(frame);
        ASSERT_NE(dlg, nullptr);
        HWND dialog = dlg->GetDialogHandle();
        Boxes boxes;
        Fill(dialog, L"host1", L"taro yamada", L"会議は \"3階\" で\r\n15時から");
        Click(dialog, IDC_MSG_SEND);
        ASSERT_TRUE(WaitIdle(*dlg));
        EXPECT_EQ(boxes.Take(), std::vector<std::wstring>{L"メッセージを送信しました。"});
        EXPECT_EQ(fake.Arguments(), (std::vector<std::wstring>{L"taro yamada", L"/SERVER:host1", L"/TIME:0",
                                                               L"会議は \"3階\" で\\n15時から"}));
        // Every control is usable again; the seconds stay grey without a limit.
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_MSG_SEND)));
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_MSG_HOST)));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_MSG_SECONDS)));

        // A time limit is passed on; output means failure.
        CheckRadioButton(dialog, IDC_MSG_UNLIMITED, IDC_MSG_LIMITED, IDC_MSG_LIMITED);
        Click(dialog, IDC_MSG_LIMITED);
        SetDlgItemTextW(dialog, IDC_MSG_SECONDS, L"45");
        fake.SetOutput("Error opening session\r\n");
        Click(dialog, IDC_MSG_SEND);
        ASSERT_TRUE(WaitIdle(*dlg));
        EXPECT_EQ(fake.Arguments()[2], L"/TIME:45");
        EXPECT_EQ(boxes.Take(), std::vector<std::wstring>{kFailed + L"Error opening session"});

        // A non-zero exit code without output fails too.
        fake.SetOutput("");
        fake.SetExitCode(1);
        Click(dialog, IDC_MSG_SEND);
        ASSERT_TRUE(WaitIdle(*dlg));
        const auto texts = boxes.Take();
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].rfind(kFailed, 0), 0u) << texts[0];
    });
}

TEST(SendMsgWindow, WithoutAProgramTheSendFailsAtOnce) {
    TempDir dir;
    const std::wstring settings = WriteSettings(dir, "");
    FakeMsg fake;
    NoEnterKey noEnter;
    RunMainWindow(settings, [&](HWND frame) {
        SendMsgDlg* dlg = OpenFromMenu(frame);
        ASSERT_NE(dlg, nullptr);
        // The program went away after the window was opened.
        SYSTEM::ScopedSlot<SYSTEM::MsgProgramSlot> none{[] { return std::wstring(); }};
        Boxes boxes;
        Fill(dlg->GetDialogHandle(), L"host1", L"taro", L"hello");
        Click(dlg->GetDialogHandle(), IDC_MSG_SEND);
        ASSERT_TRUE(WaitIdle(*dlg, 5000));
        const auto texts = boxes.Take();
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].rfind(kFailed, 0), 0u) << texts[0];
        EXPECT_GT(texts[0].size(), kFailed.size());
        EXPECT_FALSE(fake.Ran());
    });
}

// The host window's way in: the window opens (or comes to the front) with
// the host and the user filled in.
TEST(SendMsgWindow, OpenerFillsHostAndUser) {
    TempDir dir;
    const std::wstring settings = WriteSettings(dir, "");
    FakeMsg fake;
    RunMainWindow(settings, [&](HWND frame) {
        HWND client = MdiClientOf(frame);
        HWND child = SendMsgDlg::Open(GetModuleHandleW(nullptr), client, L"192.0.2.5", L"hanako");
        PumpMessages(100);
        ASSERT_NE(child, nullptr);
        SendMsgDlg* dlg = SendMsgDlg::Current();
        HWND dialog = dlg->GetDialogHandle();
        EXPECT_EQ(SYSTEM::GetWindowTextString(GetDlgItem(dialog, IDC_MSG_HOST)), L"192.0.2.5");
        EXPECT_EQ(SYSTEM::GetWindowTextString(GetDlgItem(dialog, IDC_MSG_USER)), L"hanako");
        EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDC_MSG_HOST));
        EXPECT_EQ(SendMsgDlg::Open(GetModuleHandleW(nullptr), client, L"server2", L""), child);
        PumpMessages(100);
        EXPECT_EQ(SYSTEM::GetWindowTextString(GetDlgItem(dialog, IDC_MSG_HOST)), L"server2");
        EXPECT_EQ(SYSTEM::GetWindowTextString(GetDlgItem(dialog, IDC_MSG_USER)), L"");
        EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(client, WM_MDIGETACTIVE, 0, 0)), child);
        // A picture of the window as the user sees it.
        SetDlgItemTextW(dialog, IDC_MSG_USER, L"hanako");
        SetDlgItemTextW(dialog, IDC_MSG_TEXT, L"15時から会議室Aで打ち合わせです。\r\n資料をお持ちください。");
        PumpMessages(200);
        SaveScreenshot(L"msg_send_window.png");
    });
}

TEST(SendMsgWindow, ClosingTheProgramDuringASendEndsWithoutAHang) {
    TempDir dir;
    const std::wstring settings = WriteSettings(dir, "");
    FakeMsg fake;
    fake.SetWaitMs(60000);
    NoEnterKey noEnter;
    ULONGLONG closing = 0;
    bool started = false;
    bool greyed = false;
    RunMainWindow(settings, [&](HWND frame) {
        SendMsgDlg* dlg = OpenFromMenu(frame);
        ASSERT_NE(dlg, nullptr);
        Fill(dlg->GetDialogHandle(), L"host1", L"taro", L"hello");
        Click(dlg->GetDialogHandle(), IDC_MSG_SEND);
        PumpUntil([&fake] { return fake.Ran(); });
        started = dlg->IsSending() && fake.Ran();
        greyed = !IsWindowEnabled(GetDlgItem(dlg->GetDialogHandle(), IDC_MSG_SEND)) &&
                 !IsWindowEnabled(GetDlgItem(dlg->GetDialogHandle(), IDC_MSG_CLOSE));
        // Closing the window itself is refused while it sends.
        SendMessageW(dlg->GetMdiChildHandle(), WM_CLOSE, 0, 0);
        PumpMessages(50);
        EXPECT_NE(dlg->GetMdiChildHandle(), nullptr);
        closing = GetTickCount64();
    });
    EXPECT_TRUE(started);
    EXPECT_TRUE(greyed);
    EXPECT_LT(GetTickCount64() - closing, 10000u) << "the send was waited for, not ended";
}

// Enter held down on "送　信" or "閉じる" asks first; No leaves everything
// as it was.
TEST(SendMsgWindow, EnterKeyAsksBeforeSendingAndClosing) {
    TempDir dir;
    const std::wstring settings = WriteSettings(dir, "");
    FakeMsg fake;
    SYSTEM::ScopedSlot<SYSTEM::EnterKeySlot> enter{[] { return true; }};
    RunMainWindow(settings, [&](HWND frame) {
        SendMsgDlg* dlg = OpenFromMenu(frame);
        ASSERT_NE(dlg, nullptr);
        HWND dialog = dlg->GetDialogHandle();
        Boxes boxes(IDNO);
        Fill(dialog, L"host1", L"taro", L"hello");
        Click(dialog, IDC_MSG_SEND);
        PumpMessages(100);
        EXPECT_EQ(boxes.Take(), std::vector<std::wstring>{L"メッセージを送信します。\nよろしいですか？"});
        EXPECT_FALSE(dlg->IsSending());
        EXPECT_FALSE(fake.Ran());
        Click(dialog, IDC_MSG_CLOSE);
        PumpMessages(100);
        EXPECT_EQ(boxes.Take(), std::vector<std::wstring>{L"メッセージ送信を終了します。\nよろしいですか？"});
        EXPECT_NE(dlg->GetMdiChildHandle(), nullptr);
    });
}
