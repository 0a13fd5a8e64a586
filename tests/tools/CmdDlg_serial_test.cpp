// The command runner window in the main window, driven through its
// messages as a user drives it: runs of the system's commands and of fakes
// for the ones the test prefix lacks, cancels, closes, the menu, help and
// history.

#include <windows.h>
#include <commdlg.h>
#include <gtest/gtest.h>

#include <optional>

#include "FakeCommands.h"
#include "FailingHistoryWriter.h"
#include "MainWindowRun.h"
#include "ProgramRun.h"
#include "foundation/ServiceSlot.h"
#include "TestFrame.h"
#include "app/MainDlg.h"
#include "foundation/CommandRunner.h"
#include "foundation/window/OpenFileDlg.h"
#include "foundation/StringUtil.h"
#include "foundation/window/EnterKey.h"
#include "foundation/window/WindowUtil.h"
#include "resources/command_ids.h"
#include "resources/resource_ids.h"
#include "tools/cmd/CmdDlg.h"
#include "tools/cmd/CmdHelpRunner.h"
#include "tools/cmd/CmdHistoryFile.h"

using namespace TESTS;

namespace {

CmdDlg* OpenCommandRunner(HWND frame) {
    SendMessageW(frame, WM_COMMAND, IDM_COMMAND, 0);
    PumpMessages(150);
    CmdDlg* cmd = CmdDlg::Current();
    return cmd && cmd->GetMdiChildHandle() ? cmd : nullptr;
}

void Choose(CmdDlg* cmd, int comboId, const std::wstring& display) {
    HWND dialog = cmd->GetDialogHandle();
    HWND combo = GetDlgItem(dialog, comboId);
    const LRESULT index = SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                       reinterpret_cast<LPARAM>(display.c_str()));
    ASSERT_NE(index, CB_ERR) << display;
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(comboId, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
}

void Type(CmdDlg* cmd, int editId, const std::wstring& text) {
    SetDlgItemTextW(cmd->GetDialogHandle(), editId, text.c_str());
}

// A button of the dialog or of one of its pages.
void Click(HWND parent, int id) {
    SendMessageW(parent, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(parent, id)));
}

// The window's thread keeps handling messages meanwhile: the run's worker
// reaches the window through them.
DWORD WaitStarted(const FakeCommands& fakes, const std::wstring& name, DWORD limitMs = 10000) {
    DWORD pid = 0;
    PumpUntil([&] { return (pid = fakes.LastProcessId(name)) != 0; }, limitMs);
    return pid;
}

bool WaitIdle(CmdDlg* cmd, DWORD limitMs = 30000) {
    return PumpUntil([cmd] { return !cmd->IsBusy(); }, limitMs);
}


std::wstring Output(CmdDlg* cmd) {
    const int length = GetWindowTextLengthW(cmd->OutputHandle());
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    GetWindowTextW(cmd->OutputHandle(), text.data(), length + 1);
    text.resize(static_cast<size_t>(length));
    return text;
}

std::vector<std::wstring> History(CmdDlg* cmd) {
    std::vector<std::wstring> items;
    const int count = static_cast<int>(SendMessageW(cmd->HistoryHandle(), LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        wchar_t text[1100] = {};
        SendMessageW(cmd->HistoryHandle(), LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        items.push_back(text);
    }
    return items;
}

bool ItemEnabled(HMENU menu, UINT id, bool byPosition = false) {
    return !(GetMenuState(menu, id, byPosition ? MF_BYPOSITION : MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED));
}

std::wstring MenuText(HMENU menu, int position) {
    wchar_t text[128] = {};
    GetMenuStringW(menu, static_cast<UINT>(position), text, 128, MF_BYPOSITION);
    return text;
}

// What a direct run of the command prints.
std::wstring RunDirectly(const std::wstring& line) {
    SYSTEM::CommandRunner runner(line);
    const DWORD start = GetTickCount();
    while (!runner.Finished() && GetTickCount() - start < 20000) {
        runner.ReadOutput();
        Sleep(20);
    }
    return runner.ReadOutput();
}

// The chooser answered with a path.
std::wstring g_chosenPath;
BOOL WINAPI ChooseFile(LPOPENFILENAMEW ofn) {
    if (g_chosenPath.empty()) return FALSE;
    wcsncpy_s(ofn->lpstrFile, ofn->nMaxFile, g_chosenPath.c_str(), _TRUNCATE);
    return TRUE;
}

// Answers the message boxes this thread shows, one after another.
class BoxSequence {
public:
    explicit BoxSequence(std::vector<int> buttons) {
        _buttons = std::move(buttons);
        _texts.clear();
        _captions.clear();
        _last = nullptr;
        _timer = SetTimer(nullptr, 0, 50, &BoxSequence::_tick);
    }
    ~BoxSequence() { KillTimer(nullptr, _timer); }
    std::vector<std::wstring> Texts() const { return _texts; }
    std::vector<std::wstring> Captions() const { return _captions; }

private:
    static void CALLBACK _tick(HWND, UINT, UINT_PTR, DWORD) {
        HWND box = ShownBox();
        if (!box || box == _last || _texts.size() >= _buttons.size()) return;
        _last = box;
        _texts.push_back(SYSTEM::GetWindowTextString(GetDlgItem(box, 0xFFFF)));
        _captions.push_back(SYSTEM::GetWindowTextString(box));
        PostMessageW(box, WM_COMMAND, static_cast<WPARAM>(_buttons[_texts.size() - 1]), 0);
    }
    static inline std::vector<int> _buttons;
    static inline std::vector<std::wstring> _texts;
    static inline std::vector<std::wstring> _captions;
    static inline HWND _last = nullptr;
    UINT_PTR _timer = 0;
};

class ShortHelp : public CMD::HelpTimings {
public:
    DWORD TimeoutMs() override { return 2000; }
    DWORD PollMs() override { return 20; }
};


}  // namespace

TEST(CmdDlg, HostnameAndPingShowTheirOutputIntactAndEnterTheHistory) {
    TempDir dir;
    const std::wstring settings = WriteSettings(dir, "");
    std::wstring output, hostnameOutput;
    std::vector<std::wstring> history;
    RunMainWindow(settings, [&](HWND frame) {
        CmdDlg* cmd = OpenCommandRunner(frame);
        ASSERT_NE(cmd, nullptr);
        HWND dialog = cmd->GetDialogHandle();
        EXPECT_EQ(SYSTEM::GetWindowTextString(cmd->GetMdiChildHandle()), L"コマンド実行");
        EXPECT_EQ(SYSTEM::GetWindowTextString(GetDlgItem(dialog, IDC_CMD_COMMENT)),
                  L"address resolution protocol の表示を行います。");

        Choose(cmd, IDC_CMD_COMMAND, L"HOSTNAME");
        EXPECT_EQ(SYSTEM::GetWindowTextString(GetDlgItem(dialog, IDC_CMD_LINE)), L"HOSTNAME");
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_CMD_ACTION)));
        Click(dialog, IDC_CMD_RUN);
        EXPECT_TRUE(cmd->IsBusy() || !Output(cmd).empty());
        ASSERT_TRUE(WaitIdle(cmd));
        hostnameOutput = Output(cmd);

        Choose(cmd, IDC_CMD_COMMAND, L"PING");
        Type(cmd, IDC_CMD_PARAM1, L"127.0.0.1");
        Type(cmd, IDC_CMD_PARAM2, L"2");
        EXPECT_EQ(SYSTEM::GetWindowTextString(GetDlgItem(dialog, IDC_CMD_LINE)), L"PING 127.0.0.1 -n 2");
        Click(dialog, IDC_CMD_RUN);
        PumpMessages(300);
        RedrawWindow(nullptr, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        SaveScreenshot(L"corvale5_command_runner.png");
        ASSERT_TRUE(WaitIdle(cmd));
        output = Output(cmd);
        history = History(cmd);
        // Composing twice leaves one pending entry.
        EXPECT_EQ(cmd->Pending().names.size(), 1u);
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_CMD_RUN)));
    });
    const std::wstring host = RunDirectly(L"hostname");
    ASSERT_FALSE(host.empty());
    EXPECT_EQ(hostnameOutput, L"HOSTNAME \r\n" + host + L"\r\n");
    EXPECT_EQ(history, (std::vector<std::wstring>{L"HOSTNAME ", L"PING 127.0.0.1 -n 2"}));
    const size_t ping = output.find(L"PING 127.0.0.1 -n 2\r\n");
    ASSERT_NE(ping, std::wstring::npos);
    const std::wstring pingOutput = output.substr(ping);
    EXPECT_NE(pingOutput.find(L"127.0.0.1", 20), std::wstring::npos) << pingOutput;
    // Japanese text arrives whole: no character was broken in two.
    EXPECT_EQ(pingOutput.find(L'\xFFFD'), std::wstring::npos);
    EXPECT_EQ(pingOutput.find(L'\x30FB'), std::wstring::npos);
}

TEST(CmdDlg, AMissingTargetIsToldAndWhoisHasNoHelp) {
    TempDir dir;
    const std::wstring settings = WriteSettings(dir, "");
    SeenBox seen, asked, tooLong;
    HWND focus = nullptr, target = nullptr;
    RunMainWindow(settings, [&](HWND frame) {
        CmdDlg* cmd = OpenCommandRunner(frame);
        ASSERT_NE(cmd, nullptr);
        HWND dialog = cmd->GetDialogHandle();
        Choose(cmd, IDC_CMD_COMMAND, L"PING");
        target = GetDlgItem(dialog, IDC_CMD_PARAM1);
        EXPECT_EQ(SYSTEM::GetWindowTextString(GetDlgItem(dialog, IDC_CMD_PARAM1_LABEL)), L"IPアドレス( ホスト名 )");
        EXPECT_EQ(SYSTEM::GetWindowTextString(GetDlgItem(dialog, IDC_CMD_PARAM2_OPTIONAL)), L"*省略可");
        AnswerNextBox(&seen, IDOK);
        Click(dialog, IDC_CMD_RUN);
        focus = GetFocus();
        EXPECT_FALSE(cmd->IsBusy());
        EXPECT_TRUE(History(cmd).empty());

        // From the keyboard (Enter down) a run is asked first; No stops it.
        Type(cmd, IDC_CMD_PARAM1, L"127.0.0.1");
        {
            SYSTEM::ScopedSlot<SYSTEM::EnterKeySlot> enterDown([] { return true; });
            AnswerNextBox(&asked, IDNO);
            Click(dialog, IDC_CMD_RUN);
        }
        EXPECT_FALSE(cmd->IsBusy());
        EXPECT_TRUE(History(cmd).empty());

        // A target longer than a command line may be: refused, never cut.
        Type(cmd, IDC_CMD_PARAM1, std::wstring(1100, L'a'));
        AnswerNextBox(&tooLong, IDOK);
        Click(dialog, IDC_CMD_RUN);
        EXPECT_FALSE(cmd->IsBusy());
        EXPECT_TRUE(History(cmd).empty());

        Choose(cmd, IDC_CMD_COMMAND, L"WHOIS");
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_CMD_HELP)));
        EXPECT_FALSE(ItemEnabled(cmd->MenuPopup(), IDM_CMD_HELP));
        Choose(cmd, IDC_CMD_COMMAND, L"NET");
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_CMD_HELP)));
        EXPECT_TRUE(ItemEnabled(cmd->MenuPopup(), IDM_CMD_HELP));
    });
    EXPECT_TRUE(seen.seen);
    EXPECT_EQ(seen.text, L"IPアドレス( ホスト名 )が入力されていません。");
    EXPECT_EQ(seen.caption, L"コマンド実行");
    EXPECT_EQ(focus, target);
    EXPECT_EQ(asked.text, L"コマンドを実行します。\nよろしいですか？");
    EXPECT_EQ(tooLong.text, L"コマンドラインが長すぎます(最大1023文字)。");
}

TEST(CmdDlg, ALongOutputKeepsItsNewestLinesAndAMissingProgramIsReportedAtOnce) {
    FakeCommands fakes({L"tracert"});
    std::wstring text;
    for (int i = 1; i <= 7000; ++i) text += L"行" + std::to_wstring(i) + L"：応答しました。\r\n";
    fakes.Record(L"tracert", text);
    TempDir dir;
    const std::wstring settings = WriteSettings(dir, "");
    std::wstring output, missing;
    DWORD missingMs = 0;
    RunMainWindow(settings, [&](HWND frame) {
        CmdDlg* cmd = OpenCommandRunner(frame);
        ASSERT_NE(cmd, nullptr);
        HWND dialog = cmd->GetDialogHandle();
        Choose(cmd, IDC_CMD_COMMAND, L"TRACERT");
        Type(cmd, IDC_CMD_PARAM2, L"host1");
        Click(dialog, IDC_CMD_RUN);
        ASSERT_TRUE(WaitIdle(cmd));
        output = Output(cmd);

        if (!SYSTEM::FindSystemProgram(L"NSLOOKUP").empty()) return;
        SetWindowTextW(cmd->OutputHandle(), L"");
        Choose(cmd, IDC_CMD_COMMAND, L"NSLOOKUP");
        Type(cmd, IDC_CMD_PARAM1, L"host1");
        const DWORD start = GetTickCount();
        Click(dialog, IDC_CMD_RUN);
        ASSERT_TRUE(WaitIdle(cmd));
        missingMs = GetTickCount() - start;
        missing = Output(cmd);
    });
    EXPECT_LT(output.size(), 30000u);
    EXPECT_GT(output.size(), 20000u);
    const std::wstring last = L"行7000：応答しました。\r\n\r\n";
    EXPECT_EQ(output.substr(output.size() - last.size()), last);
    EXPECT_EQ(output.find(L"行1："), std::wstring::npos);
    EXPECT_EQ(output.substr(0, 1), L"行");
    if (SYSTEM::FindSystemProgram(L"NSLOOKUP").empty()) {
        EXPECT_EQ(missing, L"NSLOOKUP host1\r\n" + SYSTEM::SystemErrorText(ERROR_FILE_NOT_FOUND) + L"\r\n\r\n");
        EXPECT_LT(missingMs, 2000u);
    }
}

TEST(CmdDlg, WhileBusyEveryCloseIsIgnoredAndACancelEndsTheChild) {
    FakeCommands fakes({L"route"});
    fakes.Record(L"route", L"ルート待機中\r\n");
    fakes.NeverEnds(L"route");
    TempDir dir;
    const std::wstring settings = WriteSettings(dir, "");
    std::vector<std::wstring> texts, captions;
    DWORD pid = 0;
    bool stillOpen = false, cancelledAfter = false;
    RunMainWindow(settings, [&](HWND frame) {
        CmdDlg* cmd = OpenCommandRunner(frame);
        ASSERT_NE(cmd, nullptr);
        HWND dialog = cmd->GetDialogHandle();
        HWND child = cmd->GetMdiChildHandle();
        Choose(cmd, IDC_CMD_COMMAND, L"ROUTE");
        Click(dialog, IDC_CMD_RUN);
        pid = WaitStarted(fakes, L"route");
        ASSERT_NE(pid, 0u);
        PumpMessages(700);
        ASSERT_TRUE(cmd->IsBusy());
        // The run's state: cancel usable, everything else grey.
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_CMD_CANCEL)));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_CMD_RUN)));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_CMD_CLOSE)));
        EXPECT_TRUE(ItemEnabled(cmd->MenuPopup(), IDM_CMD_CANCEL));
        EXPECT_FALSE(ItemEnabled(cmd->MenuPopup(), IDM_CMD_RUN));
        HMENU menu = GetMenu(frame);
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            const bool own = GetSubMenu(menu, i) == cmd->MenuPopup();
            EXPECT_EQ(ItemEnabled(menu, static_cast<UINT>(i), true), own) << MenuText(menu, i);
        }
        // Close button, close box, system menu, the dialog's own close and
        // a second run: all ignored.
        Click(dialog, IDC_CMD_CLOSE);
        SendMessageW(child, WM_CLOSE, 0, 0);
        SendMessageW(child, WM_SYSCOMMAND, SC_CLOSE, 0);
        SendMessageW(dialog, WM_CLOSE, 0, 0);
        SendMessageW(frame, WM_COMMAND, IDM_CMD_RUN, 0);
        PumpMessages(200);
        stillOpen = IsWindow(child) && cmd->IsBusy();
        EXPECT_EQ(History(cmd).size(), 1u);
        EXPECT_FALSE(FakeCommands::ProcessEnded(pid));

        // The cancel through the window's menu: asked, and Yes ends it.
        {
            BoxSequence answers({IDYES, IDOK});
            SendMessageW(frame, WM_COMMAND, IDM_CMD_CANCEL, 0);
            ASSERT_TRUE(WaitIdle(cmd, 10000));
            texts = answers.Texts();
            captions = answers.Captions();
        }
        cancelledAfter = FakeCommands::ProcessEnded(pid);
        EXPECT_NE(Output(cmd).find(L"ルート待機中"), std::wstring::npos);
        // Idle again: the close works.
        Click(dialog, IDC_CMD_CLOSE);
        PumpMessages(100);
        EXPECT_FALSE(IsWindow(child));
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(texts, (std::vector<std::wstring>{
                         L"実行中のコマンドをキャンセルしますか？\n（確認中に処理が終了した場合はキャンセルできません）",
                         L"現在実行中のコマンドをキャンセルしました。"}));
    EXPECT_EQ(captions, (std::vector<std::wstring>{L"コマンド実行", L"コマンド実行"}));
    EXPECT_TRUE(cancelledAfter);
}

TEST(CmdDlg, RunningAllTheHistoryAsksAboutTheFollowingCommands) {
    FakeCommands fakes({L"route", L"tracert"});
    fakes.Record(L"route", L"ルート待機中\r\n");
    fakes.NeverEnds(L"route");
    fakes.Record(L"tracert", L"トレース完了\r\n");
    TempDir dir;
    const std::wstring settings = WriteSettings(dir, "");
    std::vector<std::wstring> texts, history;
    RunMainWindow(settings, [&](HWND frame) {
        CmdDlg* cmd = OpenCommandRunner(frame);
        ASSERT_NE(cmd, nullptr);
        for (const wchar_t* line : {L"ROUTE PRINT", L"TRACERT host1"})
            SendMessageW(cmd->HistoryHandle(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
        Click(cmd->HistoryPage(), IDC_CMS_RUN_ALL);
        EXPECT_EQ(cmd->RunMode(), 2);
        EXPECT_TRUE(IsWindowVisible(cmd->HistoryPage()));
        ASSERT_NE(WaitStarted(fakes, L"route"), 0u);
        PumpMessages(600);
        {
            BoxSequence answers({IDYES, IDOK, IDOK});
            Click(cmd->HistoryPage(), IDC_CMS_CANCEL);
            ASSERT_TRUE(WaitIdle(cmd, 10000));
            texts = answers.Texts();
        }
        history = History(cmd);
        EXPECT_EQ(cmd->RunMode(), 0);
        EXPECT_TRUE(IsWindowVisible(cmd->ResultPage()));
    });
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"以降全てのコマンド実行をキャンセルしますか？",
                                                 L"現在実行中のコマンドをキャンセルしました。",
                                                 L"以降全てのコマンド実行をキャンセルしました。"}));
    EXPECT_EQ(history, (std::vector<std::wstring>{L"ROUTE PRINT", L"TRACERT host1", L"ROUTE PRINT"}));
}

namespace {

// The frame closed as soon as a question of the run shows.
HWND g_closingFrame = nullptr;
std::wstring g_closedAtQuestion;
void CALLBACK CloseAtQuestion(HWND, UINT, UINT_PTR, DWORD) {
    if (!g_closedAtQuestion.empty() || !g_closingFrame) return;
    HWND box = ShownBox();
    if (!box) return;
    g_closedAtQuestion = SYSTEM::GetWindowTextString(GetDlgItem(box, 0xFFFF));
    PostMessageW(g_closingFrame, WM_CLOSE, 0, 0);
}

}  // namespace

TEST(CmdDlg, QuittingDuringARunLeavesNoChild) {
    // The program ends while the command runs, and while the cancel
    // question of the run is open (the run waits for the answer then).
    for (const bool atQuestion : {false, true}) {
        SCOPED_TRACE(atQuestion ? "at the question" : "during the run");
        FakeCommands fakes({L"route"});
        fakes.Record(L"route", L"ルート待機中\r\n");
        fakes.NeverEnds(L"route");
        TempDir dir;
        const std::wstring settings = WriteSettings(dir, "");
        DWORD pid = 0;
        g_closedAtQuestion.clear();
        const DWORD start = GetTickCount();
        const int code = RunMainWindow(settings, [&](HWND frame) {
            CmdDlg* cmd = OpenCommandRunner(frame);
            ASSERT_NE(cmd, nullptr);
            Choose(cmd, IDC_CMD_COMMAND, L"ROUTE");
            Click(cmd->GetDialogHandle(), IDC_CMD_RUN);
            pid = WaitStarted(fakes, L"route");
            PumpMessages(300);
            EXPECT_TRUE(cmd->IsBusy());
            if (!atQuestion) return;
            g_closingFrame = frame;
            const UINT_PTR timer = SetTimer(nullptr, 0, 50, CloseAtQuestion);
            SendMessageW(frame, WM_COMMAND, IDM_CMD_CANCEL, 0);
            // The program's own loop: the question's box runs inside it,
            // and the frame is closed from inside the box.
            MSG msg;
            while (IsWindow(frame) && GetTickCount() - start < 30000) {
                if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
                    continue;
                }
                if (msg.message == WM_QUIT) {
                    PostQuitMessage(static_cast<int>(msg.wParam));
                    break;
                }
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
            KillTimer(nullptr, timer);
            g_closingFrame = nullptr;
        });
        EXPECT_EQ(code, 0);
        ASSERT_NE(pid, 0u);
        EXPECT_TRUE(FakeCommands::ProcessEnded(pid));
        EXPECT_LT(GetTickCount() - start, 30000u);
        if (atQuestion) {
            EXPECT_EQ(g_closedAtQuestion,
                      L"実行中のコマンドをキャンセルしますか？\n（確認中に処理が終了した場合はキャンセルできません）");
        }
    }
}

TEST(CmdDlg, TheWindowsMenuReachesItAndTheOtherItemsKeepTheirStates) {
    TempDir dir;
    const std::wstring settings = WriteSettings(dir, "");
    SeenBox copied;
    RunMainWindow(settings, [&](HWND frame) {
        HMENU menu = GetMenu(frame);
        const std::vector<UINT> ids = {IDM_SEND_MESSAGE, IDM_SAVE_LIST, IDM_SEARCH_SETTINGS, IDM_COMMAND, IDM_LOAD_LIST,
                                       IDM_PACKET_CAPTURE};
        std::vector<bool> before;
        for (UINT id : ids) before.push_back(ItemEnabled(menu, id));
        ASSERT_EQ(GetMenuItemCount(menu), 5);

        CmdDlg* cmd = OpenCommandRunner(frame);
        ASSERT_NE(cmd, nullptr);
        PumpMessages(100);
        ASSERT_EQ(GetMenuItemCount(menu), 6);
        EXPECT_EQ(MenuText(menu, 3), L"コマンド実行(&E)");
        EXPECT_EQ(MenuText(menu, 4), L"ウィンドウ(&W)");
        EXPECT_EQ(GetSubMenu(menu, 3), cmd->MenuPopup());
        HMENU popup = cmd->MenuPopup();
        const std::vector<std::wstring> items = {L"履歴読込(&L)", L"履歴保存(&S)", L"", L"コマンド実行(&E)",
                                                 L"全履歴実行(&A)", L"履歴実行(&H)", L"キャンセル(&X)", L"",
                                                 L"実行結果をクリップ", L"実行結果をクリア", L"", L"ヘルプ(&H)"};
        ASSERT_EQ(GetMenuItemCount(popup), static_cast<int>(items.size()));
        for (size_t i = 0; i < items.size(); ++i) EXPECT_EQ(MenuText(popup, static_cast<int>(i)), items[i]);
        EXPECT_FALSE(ItemEnabled(popup, IDM_CMD_CANCEL));
        EXPECT_TRUE(ItemEnabled(popup, IDM_CMD_RUN));
        for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(ItemEnabled(menu, ids[i]), before[i]) << ids[i];

        // A menu command reaches the window.
        AnswerNextBox(&copied, IDOK);
        SendMessageW(frame, WM_COMMAND, IDM_CMD_CLIP_OUTPUT, 0);
        EXPECT_TRUE(copied.seen);
        // The chooser cancelled: nothing more.
        {
            SYSTEM::ScopedSlot<SYSTEM::OpenFileDlg::OpenSlot> chooser(ChooseFile);
            SendMessageW(frame, WM_COMMAND, IDM_CMD_LOAD_HISTORY, 0);
        }
        EXPECT_TRUE(IsWindowVisible(cmd->HistoryPage()));

        // Another window in front: the popup goes; back: it comes again.
        SendMessageW(frame, WM_COMMAND, IDM_SEARCH_SETTINGS, 0);
        PumpMessages(150);
        EXPECT_EQ(GetMenuItemCount(menu), 5);
        EXPECT_EQ(cmd->MenuPopup(), nullptr);
        SendMessageW(frame, WM_COMMAND, IDM_COMMAND, 0);
        PumpMessages(150);
        EXPECT_EQ(GetMenuItemCount(menu), 6);
        for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(ItemEnabled(menu, ids[i]), before[i]) << ids[i];
        // Closed: the popup goes with it.
        Click(cmd->GetDialogHandle(), IDC_CMD_CLOSE);
        PumpMessages(150);
        EXPECT_EQ(MenuText(menu, 3), L"ウィンドウ(&W)");
    });
    EXPECT_EQ(copied.text, L"クリップするコマンド実行結果がありません。");
}

TEST(CmdDlg, HelpShowsTheProgramsTextFittedAndAProgramThatNeverEndsIsStopped) {
    FakeCommands fakes({L"tracert"});
    const std::wstring help =
        L"使用法: tracert [-d] [-h 最大ホップ数] [-j ホスト一覧] [-w タイムアウト] [-R] [-S 送信元アドレス] "
        L"[-4] [-6] ターゲット名\r\n\r\nオプション:\r\n    -d                 アドレスをホスト名に解決しません。\r\n";
    fakes.RecordHelp(L"tracert", help);
    TempDir dir;
    const std::wstring settings = WriteSettings(dir, "");
    std::wstring shown, subject;
    int width = 0;
    bool visible = false;
    DWORD stoppedMs = 0;
    std::wstring stoppedText;
    RunMainWindow(settings, [&](HWND frame) {
        CmdDlg* cmd = OpenCommandRunner(frame);
        ASSERT_NE(cmd, nullptr);
        Choose(cmd, IDC_CMD_COMMAND, L"TRACERT");
        Click(cmd->GetDialogHandle(), IDC_CMD_HELP);
        PumpMessages(200);
        CmdHlpDlg& window = cmd->HelpWindow();
        ASSERT_TRUE(window.IsOpen());
        HWND child = window.GetMdiChildHandle();
        visible = IsWindowVisible(child) != FALSE;
        EXPECT_EQ(SYSTEM::GetWindowTextString(child), L"コマンドのヘルプ");
        HWND text = GetDlgItem(window.GetDialogHandle(), IDC_CMH_TEXT);
        std::wstring buffer(4096, L'\0');
        buffer.resize(static_cast<size_t>(GetWindowTextW(text, buffer.data(), 4096)));
        shown = buffer;
        subject = SYSTEM::GetWindowTextString(GetDlgItem(window.GetDialogHandle(), IDC_CMH_SUBJECT));
        RECT rc{};
        GetWindowRect(child, &rc);
        width = rc.right - rc.left;
        // The whole first line fits: the text needs no horizontal scrolling.
        SCROLLINFO si{};
        si.cbSize = sizeof(si);
        si.fMask = SIF_RANGE | SIF_PAGE;
        GetScrollInfo(text, SB_HORZ, &si);
        EXPECT_LE(si.nMax - si.nMin + 1, static_cast<int>(si.nPage) + 2) << si.nMax << " " << si.nPage;
        RedrawWindow(nullptr, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        SaveScreenshot(L"corvale5_command_help.png");

        // A help program that never ends is stopped at the time limit.
        fakes.NeverEnds(L"tracert", true);
        {
            SYSTEM::ScopedSlot<CMD::HelpTimingsSlot> shorter(std::make_shared<ShortHelp>());
            const DWORD start = GetTickCount();
            Click(cmd->GetDialogHandle(), IDC_CMD_HELP);
            stoppedMs = GetTickCount() - start;
        }
        buffer.assign(4096, L'\0');
        buffer.resize(static_cast<size_t>(GetWindowTextW(text, buffer.data(), 4096)));
        stoppedText = buffer;
        EXPECT_TRUE(FakeCommands::ProcessEnded(fakes.LastProcessId(L"tracert")));
    });
    EXPECT_TRUE(visible);
    EXPECT_EQ(shown, help);
    EXPECT_EQ(subject, L"TRACERT");
    EXPECT_GT(width, 400);
    EXPECT_GE(stoppedMs, 2000u);
    EXPECT_LT(stoppedMs, 6000u);
    EXPECT_EQ(stoppedText, help);
    EXPECT_NE(fakes.Commands().find(L"/?"), std::wstring::npos);
}

TEST(CmdDlg, HistoryIsSavedLoadedMovedAndClearedThroughTheWindow) {
    TempDir dir;
    const std::wstring settings = WriteSettings(dir, "");
    const std::wstring file = dir.File(L"CmdHistory.txt");
    std::vector<SeenBox> boxes(8);
    std::vector<std::wstring> afterLoad, afterMove;
    std::string saved, afterFailedSave;
    std::optional<SYSTEM::ScopedSlot<SYSTEM::OpenFileDlg::OpenSlot>> openChooser(std::in_place, ChooseFile);
    std::optional<SYSTEM::ScopedSlot<SYSTEM::OpenFileDlg::SaveSlot>> saveChooser(std::in_place, ChooseFile);
    RunMainWindow(settings, [&](HWND frame) {
        CmdDlg* cmd = OpenCommandRunner(frame);
        ASSERT_NE(cmd, nullptr);
        HWND page = cmd->HistoryPage();
        // Empty: nothing to run or save.
        AnswerNextBox(&boxes[0], IDOK);
        Click(page, IDC_CMS_RUN_ALL);
        AnswerNextBox(&boxes[1], IDOK);
        Click(page, IDC_CMS_SAVE);

        for (const wchar_t* line : {L"PING 127.0.0.1 -n 2", L"HOSTNAME ", L"NSLOOKUP 日本語.example"})
            SendMessageW(cmd->HistoryHandle(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
        g_chosenPath = file;
        AnswerNextBox(&boxes[2], IDOK);
        Click(page, IDC_CMS_SAVE);
        saved = ReadBytes(file);

        // A failed write: told, and the file stays as it was.
        SendMessageW(cmd->HistoryHandle(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"ARP -a"));
        {
            SYSTEM::ScopedSlot<CMD::HistoryFileWriterSlot> failing(std::make_shared<FailingHistoryWriter>());
            AnswerNextBox(&boxes[3], IDOK);
            Click(page, IDC_CMS_SAVE);
        }
        afterFailedSave = ReadBytes(file);

        // Loading into a list that holds entries asks first, then tells.
        {
            BoxSequence answers({IDYES, IDOK});
            Click(page, IDC_CMS_LOAD);
            PumpMessages(100);
            const auto texts = answers.Texts();
            if (texts.size() == 2) {
                boxes[4].text = texts[0];
                boxes[5].text = texts[1];
            }
        }
        afterLoad = History(cmd);

        // Down, up, delete.
        SendMessageW(cmd->HistoryHandle(), LB_SETCURSEL, 0, 0);
        Click(page, IDC_CMS_DOWN);
        Click(page, IDC_CMS_DOWN);
        Click(page, IDC_CMS_DOWN);  // the last one stays
        Click(page, IDC_CMS_UP);
        SendMessageW(cmd->HistoryHandle(), LB_SETCURSEL, 2, 0);
        Click(page, IDC_CMS_DELETE);
        afterMove = History(cmd);
        EXPECT_EQ(SendMessageW(cmd->HistoryHandle(), LB_GETCURSEL, 0, 0), 1);

        AnswerNextBox(&boxes[6], IDYES);
        Click(page, IDC_CMS_CLEAR);
        EXPECT_TRUE(History(cmd).empty());
    });
    saveChooser.reset();
    openChooser.reset();
    g_chosenPath.clear();
    EXPECT_EQ(boxes[0].text, L"コマンド実行履歴がありません。");
    EXPECT_EQ(boxes[1].text, L"保存するコマンド履歴がありません。");
    EXPECT_EQ(boxes[2].text, L"コマンド実行履歴を保存しました。");
    EXPECT_EQ(saved, STRING::ToAnsi(L"PING 127.0.0.1 -n 2\r\nHOSTNAME \r\nNSLOOKUP 日本語.example\r\n"));
    EXPECT_EQ(boxes[3].text, L"ファイルの作成に失敗しました。");
    EXPECT_EQ(afterFailedSave, saved);
    EXPECT_EQ(boxes[4].text, L"コマンド実行履歴を削除して読み込みますか？");
    EXPECT_EQ(boxes[5].text, L"コマンド実行履歴を読み込みました。");
    EXPECT_EQ(afterLoad, (std::vector<std::wstring>{L"PING 127.0.0.1 -n 2", L"HOSTNAME ", L"NSLOOKUP 日本語.example"}));
    EXPECT_EQ(afterMove, (std::vector<std::wstring>{L"HOSTNAME ", L"PING 127.0.0.1 -n 2"}));
    EXPECT_EQ(boxes[6].text, L"実行履歴をクリアします。\nよろしいですか？");
}
