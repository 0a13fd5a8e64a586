// The packet capture window in the main window, driven through its
// messages: the toolbar and its adapter list, the merged menu, the capture
// states with a replayed capture, the layout, the list and data view, the
// clipboard, the list file commands, and closing during a capture.

#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CaptureFakes.h"
#include "CaptureTestSupport.h"
#include "MainWindowRun.h"
#include "PacketBytes.h"
#include "ProgramRun.h"
#include "TestFrame.h"
#include "app/MainDlg.h"
#include "capture/CaptureSink.h"
#include "capture/PacketConfDlg.h"
#include "capture/PacketDataView.h"
#include "capture/PacketDlg.h"
#include "capture/PacketListFile.h"
#include "capture/PacketListText.h"
#include "capture/PacketListView.h"
#include "capture/PacketToolbar.h"
#include "foundation/Clipboard.h"
#include "foundation/ProgramState.h"
#include "foundation/StringUtil.h"
#include "foundation/window/EnterKey.h"
#include "foundation/window/OpenFileDlg.h"
#include "foundation/window/WindowUtil.h"
#include "pages/PagesTestSupport.h"
#include "resources/capture_ids.h"
#include "resources/capture_settings_ids.h"
#include "resources/resource_ids.h"

using namespace TESTS;
using PAGES::BoxWatcher;

namespace {

// The adapters the tests see: one name for both families, another for
// IPv4 only.
class CaptureRun {
public:
    CaptureRun() {
        adapters->adapters = {CaptureNic(L"イーサネット", L"127.0.0.1"), CaptureNic(L"イーサネット 2", L"127.0.0.2"),
                              CaptureNic(L"イーサネット", L"::1")};
    }
    std::shared_ptr<FakeAdapterSource> adapters = std::make_shared<FakeAdapterSource>();
    ScopedAdapterSource scopedAdapters{adapters};
    TempDir dir;
    // The settings file in the ANSI code page, as the program keeps it.
    std::wstring Settings(const std::wstring& corvale = L"", const std::wstring& packet = L"") {
        return dir.Write(L"settings.ini", STRING::ToAnsi(L"[Corvale]\r\n" + corvale + L"[Packet]\r\n" + packet));
    }
};

PacketDlg* OpenCapture(HWND frame) {
    SendMessageW(frame, WM_COMMAND, IDM_PACKET_CAPTURE, 0);
    PumpMessages(200);
    PacketDlg* capture = PacketDlg::Current();
    return capture && capture->GetMdiChildHandle() ? capture : nullptr;
}

bool WaitFor(const std::function<bool()>& done, DWORD limitMs = 20000) { return PumpUntil(done, limitMs); }

RECT ChildRect(HWND dialog, int id) {
    RECT rc{};
    GetWindowRect(GetDlgItem(dialog, id), &rc);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rc), 2);
    return rc;
}

bool Grayed(HMENU menu, int id) { return (GetMenuState(menu, static_cast<UINT>(id), MF_BYCOMMAND) & MF_GRAYED) != 0; }

bool ButtonEnabled(PacketDlg* capture, int id) {
    return (SendMessageW(capture->Toolbar()->Handle(), TB_GETSTATE, static_cast<WPARAM>(id), 0) & TBSTATE_ENABLED) != 0;
}
bool ButtonChecked(PacketDlg* capture, int id) {
    return (SendMessageW(capture->Toolbar()->Handle(), TB_GETSTATE, static_cast<WPARAM>(id), 0) & TBSTATE_CHECKED) != 0;
}

// A record as a capture makes it, of `length` bytes.
PacketRecord Record(size_t length = 40, uint16_t port = 80) {
    IPv4Packet packet;
    packet.length = length;
    packet.source = {127, 0, 0, 1};
    packet.destination = {127, 0, 0, 2};
    packet.sourcePort = 1024;
    packet.destinationPort = port;
    const std::vector<BYTE> bytes = packet.Bytes();
    PacketRecord record;
    CAPTURE::DecodeIPv4Packet(record, {bytes.data(), bytes.size()});
    return record;
}

// Hands records to the window as the capture thread does.
void Post(PacketDlg* capture, const PacketRecord& record, int count = 1) {
    for (int i = 0; i < count; ++i)
        PostMessageW(capture->GetDialogHandle(), CAPTURE::PacketCaptureMessage::Record,
                     reinterpret_cast<WPARAM>(new PacketRecord(record)), 0);
    PumpMessages(30);
}

std::string ClipboardText() {
    std::string text;
    if (!OpenClipboard(nullptr)) return text;
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        if (const char* p = static_cast<const char*>(GlobalLock(data))) {
            text = p;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

void SetClipboard(const std::string& text) {
    std::wstring error;
    SYSTEM::CopyTextToClipboard(nullptr, text, error);
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t from = 0;
    for (size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, from)) {
        parts.push_back(text.substr(from, at - from));
        from = at + 1;
    }
    parts.push_back(text.substr(from));
    return parts;
}

void SendListNotify(PacketDlg* capture, UINT code, WORD key = 0) {
    HWND list = capture->List()->Handle();
    NMLVKEYDOWN nm{};
    nm.hdr.hwndFrom = list;
    nm.hdr.idFrom = IDC_PCP_LIST;
    nm.hdr.code = code;
    nm.wVKey = key;
    SendMessageW(capture->GetDialogHandle(), WM_NOTIFY, IDC_PCP_LIST, reinterpret_cast<LPARAM>(&nm));
}

// Whether the row lies in the list's page (the list holds no items of its
// own, so the page is asked rather than LVM_ISITEMVISIBLE).
bool RowInView(HWND list, int row) {
    const int top = static_cast<int>(SendMessageW(list, LVM_GETTOPINDEX, 0, 0));
    const int page = std::max(1, static_cast<int>(SendMessageW(list, LVM_GETCOUNTPERPAGE, 0, 0)));
    return row >= top && row < top + page;
}

void Select(PacketDlg* capture, int row) {
    LVITEMW item{};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(capture->List()->Handle(), LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

}  // namespace

TEST(PacketDlg, OpensWithTheAdapterComboOverTheThirdButtonAndItsMenuMergedAtPositionThree) {
    CaptureRun run;
    RunMainWindow(run.Settings(L"IconSize=1\r\n"), [&](HWND frame) {
        BoxWatcher boxes;
        HMENU bar = GetMenu(frame);
        // What the shell greys before the window opens.
        std::vector<std::pair<UINT, UINT>> before;
        auto states = [](HMENU menu) {
            std::vector<std::pair<UINT, UINT>> all;
            for (int i = 0; i < GetMenuItemCount(menu); ++i) {
                HMENU sub = GetSubMenu(menu, i);
                wchar_t caption[64] = {};
                GetMenuStringW(menu, static_cast<UINT>(i), caption, 64, MF_BYPOSITION);
                // The Window menu follows the children; the capture popup is the window's own.
                if (!sub || std::wstring(caption) == MainDlg::WindowMenuText() ||
                    std::wstring(caption) == L"パケットキャプチャ(&C)")
                    continue;
                for (int j = 0; j < GetMenuItemCount(sub); ++j)
                    all.emplace_back(GetMenuItemID(sub, j), GetMenuState(sub, static_cast<UINT>(j), MF_BYPOSITION) &
                                                                (MF_GRAYED | MF_DISABLED));
            }
            return all;
        };
        before = states(bar);

        PacketDlg* capture = OpenCapture(frame);
        ASSERT_NE(capture, nullptr);
        EXPECT_EQ(SYSTEM::GetWindowTextString(capture->GetMdiChildHandle()), L"パケットキャプチャ");
        HWND combo = capture->Toolbar()->NicCombo();
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(GetDlgCtrlID(combo), IDC_PCP_NIC);
        std::vector<std::wstring> names;
        for (int i = 0; i < SendMessageW(combo, CB_GETCOUNT, 0, 0); ++i) {
            wchar_t text[256] = {};
            SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            names.push_back(text);
        }
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::wstring>{L"イーサネット", L"イーサネット 2"}));
        // Over the third button's place, inside it.
        RECT place{}, comboRect{};
        SendMessageW(capture->Toolbar()->Handle(), TB_GETRECT, WINDOW::Toolbar::kFirstSeparatorId,
                     reinterpret_cast<LPARAM>(&place));
        GetWindowRect(combo, &comboRect);
        MapWindowPoints(nullptr, capture->Toolbar()->Handle(), reinterpret_cast<POINT*>(&comboRect), 2);
        EXPECT_EQ(comboRect.left, place.left + 8);
        EXPECT_EQ(comboRect.right, place.right - 8);
        EXPECT_GE(comboRect.top, place.top);
        EXPECT_TRUE(IsWindowVisible(combo));

        // The menu at position 3, with the states of an idle window.
        wchar_t text[64] = {};
        GetMenuStringW(bar, 3, text, 64, MF_BYPOSITION);
        EXPECT_STREQ(text, L"パケットキャプチャ(&C)");
        HMENU popup = capture->MenuPopup();
        ASSERT_EQ(GetSubMenu(bar, 3), popup);
        EXPECT_EQ(GetMenuItemCount(popup), 13);
        EXPECT_TRUE(Grayed(popup, IDM_PCP_STOP));
        EXPECT_FALSE(Grayed(popup, IDM_PCP_START));
        EXPECT_TRUE(GetMenuState(popup, IDM_PCP_BINARY, MF_BYCOMMAND) & MF_CHECKED);

        // 50 activations with another window: each popup taken off is
        // destroyed, and the shell's states stay.
        SendMessageW(frame, WM_COMMAND, IDM_RANGE_CALC, 0);
        PumpMessages(150);
        HWND client = GetParent(capture->GetMdiChildHandle());
        HWND other = nullptr;
        for (HWND w = GetWindow(client, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
            if (w != capture->GetMdiChildHandle() && !GetWindow(w, GW_OWNER)) other = w;
        ASSERT_NE(other, nullptr);
        std::vector<HMENU> takenOff;
        for (int i = 0; i < 50; ++i) {
            SendMessageW(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(capture->GetMdiChildHandle()), 0);
            HMENU merged = capture->MenuPopup();
            EXPECT_NE(merged, nullptr);
            SendMessageW(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(other), 0);
            EXPECT_EQ(capture->MenuPopup(), nullptr);
            takenOff.push_back(merged);
        }
        for (HMENU menu : takenOff) EXPECT_FALSE(IsMenu(menu));
        EXPECT_EQ(GetMenu(frame), bar);
        EXPECT_EQ(states(bar), before);
        SendMessageW(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(capture->GetMdiChildHandle()), 0);
        EXPECT_NE(capture->MenuPopup(), nullptr);
        // The main window's close command takes the window and its menu off.
        HMENU last = capture->MenuPopup();
        SendMessageW(frame, WM_COMMAND, IDM_CLOSE_CHILD, 0);
        PumpMessages(100);
        EXPECT_EQ(capture->GetMdiChildHandle(), nullptr);
        EXPECT_FALSE(IsMenu(last));
        EXPECT_EQ(states(bar), before);
    });
}

TEST(PacketDlg, CapturingHidesStartAndGreysWhatMustWaitUntilTheStop) {
    CaptureRun run;
    IPv4Packet packet;
    packet.source = {127, 0, 0, 1};
    packet.destination = {127, 0, 0, 2};
    packet.sourcePort = 1024;
    packet.destinationPort = 80;
    ScopedReplay replay(std::vector<std::vector<BYTE>>(3, packet.Bytes()));
    RunMainWindow(run.Settings(L"IconSize=1\r\n", L"Mon_NIC=イーサネット 2\r\n"), [&](HWND frame) {
        BoxWatcher boxes;
        PacketDlg* capture = OpenCapture(frame);
        ASSERT_NE(capture, nullptr);
        capture->Manager().recordPauseMs = 0;
        HWND dialog = capture->GetDialogHandle();
        WINDOW::Toolbar& bar = capture->Toolbar()->Bar();
        EXPECT_EQ(capture->Toolbar()->NicText(), L"イーサネット 2");
        EXPECT_FALSE(bar.IsButtonHidden(IDT_PCP_START));
        EXPECT_TRUE(bar.IsButtonHidden(IDT_PCP_STOP));
        // With an empty list and data view the list buttons are off.
        for (int id : {IDT_PCP_SAVE, IDT_PCP_CLIP, IDT_PCP_CLEAR, IDT_PCP_BINARY, IDT_PCP_ASCII, IDT_PCP_32BYTE,
                       IDT_PCP_16BYTE}) {
            EXPECT_FALSE(ButtonEnabled(capture, id)) << id;
            EXPECT_FALSE(ButtonChecked(capture, id)) << id;
        }

        SendMessageW(frame, WM_COMMAND, IDM_PCP_START, 0);  // through the main window
        PumpMessages(30);
        ASSERT_TRUE(capture->Manager().IsRunning());
        HMENU popup = capture->MenuPopup();
        EXPECT_TRUE(bar.IsButtonHidden(IDT_PCP_START));
        EXPECT_FALSE(bar.IsButtonHidden(IDT_PCP_STOP));
        EXPECT_FALSE(IsWindowEnabled(capture->Toolbar()->NicCombo()));
        EXPECT_FALSE(ButtonEnabled(capture, IDT_PCP_SETTINGS));
        EXPECT_FALSE(ButtonEnabled(capture, IDT_PCP_LOAD));
        for (int id : {IDM_PCP_START, IDM_PCP_SETTINGS, IDM_PCP_LOAD}) EXPECT_TRUE(Grayed(popup, id)) << id;
        EXPECT_FALSE(Grayed(popup, IDM_PCP_STOP));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_PCP_CLOSE)));
        // The capture popup stays usable while the rest of the bar is grey.
        HMENU menuBar = GetMenu(frame);
        for (int i = 0; i < GetMenuItemCount(menuBar); ++i)
            if (GetSubMenu(menuBar, i) == popup) {
                EXPECT_FALSE(GetMenuState(menuBar, static_cast<UINT>(i), MF_BYPOSITION) & MF_GRAYED);
            }
        // A second start is refused with its message and changes nothing.
        {
            boxes.boxes.clear();
            SendMessageW(dialog, WM_COMMAND, IDM_PCP_START, 0);
            PumpMessages(50);
            ASSERT_FALSE(boxes.boxes.empty());
            EXPECT_EQ(boxes.LastText(), L"複数の監視を同時に開始できません。");
            EXPECT_TRUE(capture->Manager().IsRunning());
            EXPECT_TRUE(bar.IsButtonHidden(IDT_PCP_START));
        }

        EXPECT_TRUE(WaitFor([&] { return capture->List()->RowCount() == 3; }));
        EXPECT_TRUE(ButtonEnabled(capture, IDT_PCP_SAVE));
        EXPECT_TRUE(ButtonChecked(capture, IDT_PCP_BINARY));

        SendMessageW(frame, WM_COMMAND, IDM_PCP_STOP, 0);
        EXPECT_FALSE(capture->Manager().IsRunning());
        PumpMessages(50);
        EXPECT_FALSE(bar.IsButtonHidden(IDT_PCP_START));
        EXPECT_TRUE(bar.IsButtonHidden(IDT_PCP_STOP));
        EXPECT_TRUE(IsWindowEnabled(capture->Toolbar()->NicCombo()));
        EXPECT_TRUE(ButtonEnabled(capture, IDT_PCP_SETTINGS));
        EXPECT_TRUE(ButtonEnabled(capture, IDT_PCP_LOAD));
        for (int id : {IDM_PCP_START, IDM_PCP_SETTINGS, IDM_PCP_LOAD}) EXPECT_FALSE(Grayed(popup, id)) << id;
        EXPECT_TRUE(Grayed(popup, IDM_PCP_STOP));
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_PCP_CLOSE)));
        EXPECT_EQ(PacketCaptureStreamReferences(), 0);
        EXPECT_EQ(run.dir.Path().empty(), false);
    });
}

TEST(PacketDlg, EnterTogglesTheCaptureWithItsQuestionAndARefusedStartRestoresIdle) {
    CaptureRun run;
    ScopedReplay replay({});
    RunMainWindow(run.Settings(), [&](HWND frame) {
        BoxWatcher boxes;
        PacketDlg* capture = OpenCapture(frame);
        ASSERT_NE(capture, nullptr);
        HWND dialog = capture->GetDialogHandle();
        EXPECT_EQ(LOWORD(SendMessageW(dialog, DM_GETDEFID, 0, 0)), IDC_PCP_TOGGLE);
        SYSTEM::ScopedSlot<SYSTEM::EnterKeySlot> enterDown([] { return true; });
        {
            boxes.boxes.clear();
            boxes.Queue(IDNO);
            SendMessageW(dialog, WM_COMMAND, IDC_PCP_TOGGLE, 0);
            PumpMessages(30);
            ASSERT_EQ(boxes.boxes.size(), 1u);
            EXPECT_EQ(boxes.boxes[0].text, L"キャプチャを開始します。\nよろしいですか？");
            EXPECT_FALSE(capture->Manager().IsRunning());
        }
        {
            boxes.boxes.clear();
            boxes.Queue(IDYES);
            SendMessageW(dialog, WM_COMMAND, IDC_PCP_TOGGLE, 0);
            PumpMessages(30);
            EXPECT_TRUE(capture->Manager().IsRunning());
            boxes.Queue(IDYES);
            SendMessageW(dialog, WM_COMMAND, IDC_PCP_TOGGLE, 0);
            PumpMessages(50);
            ASSERT_GE(boxes.boxes.size(), 2u);
            EXPECT_EQ(boxes.boxes[0].text, L"キャプチャを開始します。\nよろしいですか？");
            EXPECT_EQ(boxes.LastText(), L"キャプチャをを停止します。\nよろしいですか？");
            EXPECT_FALSE(capture->Manager().IsRunning());
        }
        // No adapter of the family: refused, and the window stays idle.
        run.adapters->adapters.clear();
        {
            boxes.boxes.clear();
            boxes.Queue(IDYES);
            SendMessageW(dialog, WM_COMMAND, IDC_PCP_TOGGLE, 0);
            PumpMessages(50);
            ASSERT_GE(boxes.boxes.size(), 2u);
            EXPECT_EQ(boxes.LastText(), L"ネットワークカードの取得に失敗しました。");
            EXPECT_FALSE(capture->Toolbar()->Bar().IsButtonHidden(IDT_PCP_START));
            EXPECT_TRUE(capture->Toolbar()->Bar().IsButtonHidden(IDT_PCP_STOP));
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_PCP_CLOSE)));
            EXPECT_TRUE(IsWindowEnabled(capture->Toolbar()->NicCombo()));
        }
        // Esc with Enter down asks before it closes; No keeps the window.
        {
            boxes.boxes.clear();
            boxes.Queue(IDNO);
            SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
            PumpMessages(30);
            ASSERT_EQ(boxes.boxes.size(), 1u);
            EXPECT_EQ(boxes.boxes[0].text, L"パケットキャプチャを終了します。\nよろしいですか？");
            EXPECT_NE(capture->GetMdiChildHandle(), nullptr);
        }
    });
}

TEST(PacketDlg, EscFrameCloseAndProgramCloseStopAndJoinACapture) {
    CaptureRun run;
    IPv4Packet packet;
    packet.source = {127, 0, 0, 1};
    packet.destination = {127, 0, 0, 2};
    ScopedReplay replay(std::vector<std::vector<BYTE>>(200, packet.Bytes()));
    struct Road {
        const char* name;
        std::function<void(HWND frame, PacketDlg* capture)> close;
    };
    const std::vector<Road> roads = {
        {"Esc", [](HWND, PacketDlg* c) { SendMessageW(c->GetDialogHandle(), WM_COMMAND, IDCANCEL, 0); }},
        {"frame close", [](HWND, PacketDlg* c) { SendMessageW(c->GetMdiChildHandle(), WM_CLOSE, 0, 0); }},
        {"Ctrl+F4", [](HWND, PacketDlg* c) { SendMessageW(c->GetMdiChildHandle(), WM_SYSCOMMAND, SC_CLOSE, 0); }},
    };
    for (const auto& road : roads) {
        RunMainWindow(run.Settings(), [&](HWND frame) {
            PacketDlg* capture = OpenCapture(frame);
            ASSERT_NE(capture, nullptr) << road.name;
            capture->Manager().recordPauseMs = 1;
            SendMessageW(capture->GetDialogHandle(), WM_COMMAND, IDT_PCP_START, 0);
            ASSERT_TRUE(capture->Manager().IsRunning()) << road.name;
            EXPECT_TRUE(WaitFor([&] { return capture->List() && capture->List()->RowCount() > 5; })) << road.name;
            road.close(frame, capture);
            EXPECT_FALSE(capture->Manager().IsRunning()) << road.name;
            EXPECT_EQ(PacketCaptureStreamReferences(), 0) << road.name;
            PumpMessages(50);
            EXPECT_EQ(capture->GetMdiChildHandle(), nullptr) << road.name;
        });
        EXPECT_EQ(replay.log->made.load(), replay.log->destroyed.load()) << road.name;
    }
    // The program closes with the capture running.
    const int madeBefore = replay.log->made.load();
    RunMainWindow(run.Settings(), [&](HWND frame) {
        BoxWatcher boxes;
        PacketDlg* capture = OpenCapture(frame);
        ASSERT_NE(capture, nullptr);
        SendMessageW(capture->GetDialogHandle(), WM_COMMAND, IDT_PCP_START, 0);
        ASSERT_TRUE(capture->Manager().IsRunning());
        PumpMessages(100);
    });
    EXPECT_EQ(replay.log->made.load(), madeBefore + 1);
    EXPECT_EQ(replay.log->made.load(), replay.log->destroyed.load());
    EXPECT_EQ(PacketCaptureStreamReferences(), 0);
}

TEST(PacketDlg, TheListKeepsTheNewest1000RowsAndTheDataViewFollowsTheSelection) {
    CaptureRun run;
    RunMainWindow(run.Settings(L"IconSize=1\r\n"), [&](HWND frame) {
        BoxWatcher boxes;
        PacketDlg* capture = OpenCapture(frame);
        ASSERT_NE(capture, nullptr);
        PacketListView* list = capture->List();
        HWND listWindow = list->Handle();
        Post(capture, Record(), 1001);
        ASSERT_TRUE(WaitFor([&] { return list->RunningNumber() == 1001; }));
        ASSERT_EQ(list->RowCount(), 1000);
        EXPECT_EQ(SendMessageW(listWindow, LVM_GETITEMCOUNT, 0, 0), 1000);
        EXPECT_EQ(list->Row(0).number, 2u);
        EXPECT_EQ(ListItemText(listWindow, 0, 0), L"2");
        EXPECT_EQ(list->Row(999).number, 1001u);
        EXPECT_EQ(ListItemText(listWindow, 999, 0), L"1001");
        EXPECT_TRUE(RowInView(listWindow, 999));

        // A click shows the row; VK_DOWN on the last row changes nothing.
        Select(capture, 999);
        SendListNotify(capture, NM_CLICK);
        const std::wstring shown = capture->DataView()->GetText();
        EXPECT_FALSE(shown.empty());
        EXPECT_TRUE(ButtonEnabled(capture, IDT_PCP_32BYTE));
        EXPECT_TRUE(ButtonChecked(capture, IDT_PCP_32BYTE));
        Post(capture, Record(64, 443));
        EXPECT_EQ(list->Row(999).number, 1002u);
        Select(capture, 999);
        SendListNotify(capture, LVN_KEYDOWN, VK_DOWN);
        EXPECT_EQ(capture->DataView()->GetText(), shown);
        // VK_UP shows the row above the selection.
        SendListNotify(capture, LVN_KEYDOWN, VK_UP);
        EXPECT_EQ(capture->DataView()->Record().number, list->Row(998).number);

        // After a clear the next packet is number 1.
        {
            boxes.boxes.clear();
            boxes.Queue(IDYES);
            SendMessageW(frame, WM_COMMAND, IDM_PCP_CLEAR, 0);
            PumpMessages(30);
            ASSERT_EQ(boxes.boxes.size(), 1u);
            EXPECT_EQ(boxes.boxes[0].text, L"一覧をクリアしますか？");
        }
        EXPECT_EQ(list->RowCount(), 0);
        EXPECT_EQ(capture->DataView()->GetText(), L"");
        EXPECT_FALSE(ButtonEnabled(capture, IDT_PCP_SAVE));
        EXPECT_FALSE(ButtonEnabled(capture, IDT_PCP_32BYTE));
        Post(capture, Record());
        EXPECT_EQ(list->Row(0).number, 1u);
    });
}

TEST(PacketDlg, DataViewLinesByteModesAndTheAsciiLabel) {
    CaptureRun run;
    RunMainWindow(run.Settings(L"IconSize=1\r\n"), [&](HWND frame) {
        BoxWatcher boxes;
        PacketDlg* capture = OpenCapture(frame);
        ASSERT_NE(capture, nullptr);
        HWND dialog = capture->GetDialogHandle();
        const PacketRecord record = Record(40);
        Post(capture, record);
        Select(capture, 0);
        SendListNotify(capture, NM_CLICK);
        const std::wstring hex = record.hexDump, chars = record.textDump;
        const std::wstring two = hex.substr(0, 96) + L"\t" + chars.substr(0, 32) + L"\r\n" + hex.substr(96) +
                                 std::wstring(96 - 24, L' ') + L"\t" + chars.substr(32) + L"\r\n";
        EXPECT_EQ(capture->DataView()->GetText(), two);
        const RECT label32 = ChildRect(dialog, IDC_PCP_ASCII_LABEL);

        // The toolbar's 16-byte button: three lines, the label 335 px left.
        SendMessageW(dialog, WM_COMMAND, IDT_PCP_16BYTE, 0);
        const std::wstring three = hex.substr(0, 48) + L"\t" + chars.substr(0, 16) + L"\r\n" + hex.substr(48, 48) +
                                   L"\t" + chars.substr(16, 16) + L"\r\n" + hex.substr(96) +
                                   std::wstring(48 - 24, L' ') + L"\t" + chars.substr(32) + L"\r\n";
        EXPECT_EQ(capture->DataView()->GetText(), three);
        EXPECT_TRUE(ButtonChecked(capture, IDT_PCP_16BYTE));
        EXPECT_FALSE(ButtonChecked(capture, IDT_PCP_32BYTE));
        const RECT label16 = ChildRect(dialog, IDC_PCP_ASCII_LABEL);
        EXPECT_EQ(label16.left, label32.left - 335);
        EXPECT_EQ(label16.top, label32.top);
        // The data view's menu: both entries, the current one checked.
        HMENU menu = capture->BuildByteMenu();
        EXPECT_TRUE(GetMenuState(menu, IDM_PCP_16BYTE, MF_BYCOMMAND) & MF_CHECKED);
        EXPECT_FALSE(GetMenuState(menu, IDM_PCP_32BYTE, MF_BYCOMMAND) & (MF_CHECKED | MF_GRAYED));
        DestroyMenu(menu);
        SendMessageW(dialog, WM_COMMAND, IDM_PCP_32BYTE, 0);
        EXPECT_EQ(capture->DataView()->GetText(), two);
        EXPECT_EQ(ChildRect(dialog, IDC_PCP_ASCII_LABEL).left, label32.left);

        // Ascii: column widths 0 and 1500, and the hidden column cannot be
        // dragged or opened while the others can.
        SendMessageW(frame, WM_COMMAND, IDM_PCP_ASCII, 0);
        HWND list = capture->List()->Handle();
        EXPECT_EQ(SendMessageW(list, LVM_GETCOLUMNWIDTH, 8, 0), 0);
        EXPECT_EQ(SendMessageW(list, LVM_GETCOLUMNWIDTH, 9, 0), 1500);
        EXPECT_TRUE(ButtonChecked(capture, IDT_PCP_ASCII));
        EXPECT_TRUE(GetMenuState(capture->MenuPopup(), IDM_PCP_ASCII, MF_BYCOMMAND) & MF_CHECKED);
        HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
        for (UINT code : {static_cast<UINT>(HDN_BEGINTRACKW), static_cast<UINT>(HDN_DIVIDERDBLCLICKW)}) {
            for (int column : {8, 2}) {
                NMHEADERW nm{};
                nm.hdr.hwndFrom = header;
                nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(header));
                nm.hdr.code = code;
                nm.iItem = column;
                const LRESULT refused = SendMessageW(list, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
                EXPECT_EQ(refused, column == 8 ? 1 : 0) << code << " " << column;
            }
        }
        // The list's menu with no row under the click.
        HMENU listMenu = capture->BuildListMenu(false);
        EXPECT_TRUE(GetMenuState(listMenu, IDM_PCP_COPY_ROW, MF_BYCOMMAND) & MF_GRAYED);
        EXPECT_TRUE(GetMenuState(listMenu, IDM_PCP_ASCII, MF_BYCOMMAND) & MF_CHECKED);
        EXPECT_FALSE(GetMenuState(listMenu, IDM_PCP_LOAD, MF_BYCOMMAND) & MF_GRAYED);
        DestroyMenu(listMenu);
    });
}

TEST(PacketDlg, ControlsFollowTheWindowSizeAndTheIconSize) {
    CaptureRun run;
    RunMainWindow(run.Settings(L"IconSize=1\r\n"), [&](HWND frame) {
        BoxWatcher boxes;
        PacketDlg* capture = OpenCapture(frame);
        ASSERT_NE(capture, nullptr);
        HWND dialog = capture->GetDialogHandle();
        HWND child = capture->GetMdiChildHandle();
        capture->ChangeIconSize(1);
        PumpMessages(30);
        const int ids[] = {IDC_PCP_LIST, IDC_PCP_LIST_GROUP, IDC_PCP_DATA, IDC_PCP_DETAIL_GROUP, IDC_PCP_CLOSE,
                           IDC_PCP_BINARY_LABEL, IDC_PCP_ASCII_LABEL};
        std::map<int, RECT> before;
        for (int id : ids) before[id] = ChildRect(dialog, id);
        RECT window{};
        GetWindowRect(child, &window);
        SetWindowPos(child, nullptr, 0, 0, window.right - window.left + 100, window.bottom - window.top + 100,
                     SWP_NOMOVE | SWP_NOZORDER);
        PumpMessages(30);
        auto moved = [&](int id) {
            const RECT a = before[id], b = ChildRect(dialog, id);
            return std::vector<LONG>{b.left - a.left, b.top - a.top, (b.right - b.left) - (a.right - a.left),
                                     (b.bottom - b.top) - (a.bottom - a.top)};
        };
        EXPECT_EQ(moved(IDC_PCP_LIST), (std::vector<LONG>{0, 0, 100, 100}));
        EXPECT_EQ(moved(IDC_PCP_LIST_GROUP), (std::vector<LONG>{0, 0, 100, 100}));
        EXPECT_EQ(moved(IDC_PCP_DATA), (std::vector<LONG>{0, 100, 100, 0}));
        EXPECT_EQ(moved(IDC_PCP_DETAIL_GROUP), (std::vector<LONG>{0, 100, 100, 0}));
        EXPECT_EQ(moved(IDC_PCP_CLOSE), (std::vector<LONG>{100, 100, 0, 0}));
        EXPECT_EQ(moved(IDC_PCP_BINARY_LABEL), (std::vector<LONG>{0, 100, 0, 0}));
        EXPECT_EQ(moved(IDC_PCP_ASCII_LABEL), (std::vector<LONG>{0, 100, 0, 0}));

        // Icon size 48: the list 16 px lower and 16 px shorter.
        const RECT at32 = ChildRect(dialog, IDC_PCP_LIST);
        capture->ChangeIconSize(2);
        PumpMessages(30);
        const RECT at48 = ChildRect(dialog, IDC_PCP_LIST);
        EXPECT_EQ(at48.top - at32.top, 16);
        EXPECT_EQ(at48.bottom, at32.bottom);
        EXPECT_EQ(capture->Toolbar()->Bar().GetIconSizeKey(), 2);
        // The minimum tracking size.
        MINMAXINFO info{};
        SendMessageW(child, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
        EXPECT_EQ(info.ptMinTrackSize.x, 885);
        EXPECT_EQ(info.ptMinTrackSize.y, 500);
    });
}

TEST(PacketDlg, ClipboardCopiesTheListARowAndRefusesAnEmptyList) {
    CaptureRun run;
    RunMainWindow(run.Settings(L"IconSize=1\r\n"), [&](HWND frame) {
        BoxWatcher boxes;
        PacketDlg* capture = OpenCapture(frame);
        ASSERT_NE(capture, nullptr);
        HWND dialog = capture->GetDialogHandle();
        boxes.boxes.clear();
        SetClipboard("before");
        SendMessageW(frame, WM_COMMAND, IDM_PCP_CLIP, 0);
        SendMessageW(dialog, WM_COMMAND, IDM_PCP_COPY_ROW, 0);
        SendMessageW(dialog, WM_COMMAND, IDM_PCP_SAVE, 0);
        ASSERT_EQ(boxes.boxes.size(), 3u);
        for (const auto& box : boxes.boxes) {
            EXPECT_EQ(box.text, L"一覧にデータが存在しません。");
            EXPECT_EQ(box.caption, L"パケットキャプチャ");
            EXPECT_EQ(box.icon, static_cast<UINT>(MB_ICONERROR));
        }
        EXPECT_EQ(ClipboardText(), "before");

        Post(capture, Record(40, 80));
        Post(capture, Record(48, 443));
        SendMessageW(frame, WM_COMMAND, IDM_PCP_ASCII, 0);
        SendMessageW(frame, WM_COMMAND, IDM_PCP_CLIP, 0);
        EXPECT_EQ(boxes.LastText(), L"一覧をクリップしました。");
        const std::string text = ClipboardText();
        const std::vector<std::string> lines = Split(text, '\n');
        ASSERT_EQ(lines.size(), 4u);  // title, two rows, "" after the last line end
        EXPECT_EQ(lines[0], STRING::ToAnsi(L"No.\t時間\t送信元\tポート\t送信先\tポート\tプロトコル\t長さ\tパケット（アスキー）"));
        EXPECT_EQ(Split(lines[1], '\t').size(), 9u);
        EXPECT_EQ(Split(lines[2], '\t')[5], "443");
        EXPECT_EQ(Split(lines[2], '\t')[8], STRING::ToAnsi(capture->List()->Row(1).textDump));
        EXPECT_EQ(lines[3], "");

        // One row: one line without a line end, in the binary column.
        SendMessageW(frame, WM_COMMAND, IDM_PCP_BINARY, 0);
        Select(capture, 1);
        SendMessageW(dialog, WM_COMMAND, IDM_PCP_COPY_ROW, 0);
        EXPECT_EQ(boxes.LastText(), L"選択行をクリップしました。");
        EXPECT_EQ(ClipboardText(), STRING::ToAnsi(capture->FormatRecordLine(1)));
        EXPECT_EQ(ClipboardText().find('\n'), std::string::npos);
        EXPECT_EQ(Split(ClipboardText(), '\t')[8], STRING::ToAnsi(capture->List()->Row(1).hexDump));

        // A 64 KB packet goes whole, though its cell shows only the start.
        Post(capture, Record(65535, 8080));
        const int last = capture->List()->RowCount() - 1;
        EXPECT_EQ(ListItemText(capture->List()->Handle(), last, 8).size(), 255u);
        Select(capture, last);
        SendMessageW(dialog, WM_COMMAND, IDM_PCP_COPY_ROW, 0);
        const std::string row = ClipboardText();
        EXPECT_EQ(row.size(), STRING::ToAnsi(capture->FormatRecordLine(last)).size());
        EXPECT_GT(row.size(), 65535u * 3);
    });
}

TEST(PacketDlg, ListFileCommandsAskBeforeReplacingAndKeepTheListOnAFailure) {
    CaptureRun run;
    const std::wstring golden = SYSTEM::ProgramFile(L"golden\\packet_list.csv");
    const std::wstring titleOnly = run.dir.Write(L"title.csv", STRING::ToAnsi(CAPTURE::PacketListTitleLine()) + "\r\n");
    const std::wstring saved = run.dir.File(L"saved.csv");
    std::wstring chosen;
    auto choose = [&chosen](LPOPENFILENAMEW ofn) -> BOOL {
        wcsncpy_s(ofn->lpstrFile, ofn->nMaxFile, chosen.c_str(), _TRUNCATE);
        return TRUE;
    };
    SYSTEM::ScopedSlot<SYSTEM::OpenFileDlg::OpenSlot> open(choose);
    SYSTEM::ScopedSlot<SYSTEM::OpenFileDlg::SaveSlot> save(choose);
    RunMainWindow(run.Settings(L"IconSize=1\r\n"), [&](HWND frame) {
        BoxWatcher boxes;
        PacketDlg* capture = OpenCapture(frame);
        ASSERT_NE(capture, nullptr);
        PacketListView* list = capture->List();
        boxes.boxes.clear();
        // Into an empty list: no question.
        chosen = golden;
        SendMessageW(frame, WM_COMMAND, IDM_PCP_LOAD, 0);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, L"一覧を読み込みました。");
        ASSERT_EQ(list->RowCount(), 3);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(ListItemText(list->Handle(), i, 0), std::to_wstring(i + 1));
        EXPECT_TRUE(ButtonEnabled(capture, IDT_PCP_SAVE));
        // Saved back byte for byte.
        chosen = saved;
        SendMessageW(frame, WM_COMMAND, IDM_PCP_SAVE, 0);
        EXPECT_EQ(boxes.LastText(), L"一覧を保存しました。");
        EXPECT_EQ(ReadBytes(saved), ReadBytes(golden));

        // A file without a packet: the failure, the list kept, no question.
        boxes.boxes.clear();
        chosen = titleOnly;
        SendMessageW(frame, WM_COMMAND, IDM_PCP_LOAD, 0);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, L"一覧の読み込みに失敗しました。");
        EXPECT_EQ(list->RowCount(), 3);

        // "いいえ" keeps the rows with no further message.
        boxes.boxes.clear();
        Post(capture, Record());
        chosen = golden;
        boxes.Queue(IDNO);
        SendMessageW(frame, WM_COMMAND, IDM_PCP_LOAD, 0);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, L"一覧を削除して読み込みますか？");
        EXPECT_EQ(list->RowCount(), 4);
        // "はい" replaces them.
        boxes.Queue(IDYES);
        SendMessageW(frame, WM_COMMAND, IDM_PCP_LOAD, 0);
        EXPECT_EQ(list->RowCount(), 3);
        EXPECT_EQ(list->Row(0).number, 1u);

        // A save that cannot replace the file reports it and keeps the file.
        const std::wstring held = run.dir.Write(L"held.csv", "earlier\r\n");
        HANDLE holder = CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        chosen = held;
        SendMessageW(frame, WM_COMMAND, IDM_PCP_SAVE, 0);
        CloseHandle(holder);
        EXPECT_EQ(boxes.LastText(), L"一覧の保存に失敗しました。");
        EXPECT_EQ(ReadBytes(held), "earlier\r\n");
        EXPECT_EQ(capture->ListFile()->Path(), golden);
    });
}

TEST(PacketDlg, ScreenshotsAtTheThreeIconSizes) {
    CaptureRun run;
    RunMainWindow(run.Settings(L"IconSize=1\r\n"), [&](HWND frame) {
        BoxWatcher boxes;
        ShowWindow(frame, SW_RESTORE);
        SetWindowPos(frame, nullptr, 0, 0, 1280, 900, SWP_NOZORDER);
        PumpMessages(50);
        PacketDlg* capture = OpenCapture(frame);
        ASSERT_NE(capture, nullptr);
        for (int i = 0; i < 12; ++i) Post(capture, Record(40 + static_cast<size_t>(i) * 8, static_cast<uint16_t>(80 + i)));
        Select(capture, 3);
        SendListNotify(capture, NM_CLICK);
        for (int key : {0, 1, 2}) {
            capture->ChangeIconSize(key);
            PumpMessages(100);
            const std::wstring name = L"capture_window_" + std::to_wstring(16 * (key + 1)) + L".png";
            EXPECT_FALSE(SaveScreenshot(name).empty()) << key;
        }
    });
}

TEST(PacketDlg, AStartWithTheSettingsWindowOpenClosesItAndCapturesWithItsEdits) {
    CaptureRun run;
    ScopedReplay replay({}, ReplayStream::IPv6Raw);
    const std::wstring settings = run.Settings(L"IconSize=1\r\n");
    RunMainWindow(settings, [&](HWND frame) {
        BoxWatcher boxes;
        PacketDlg* capture = OpenCapture(frame);
        ASSERT_NE(capture, nullptr);
        SendMessageW(frame, WM_COMMAND, IDM_PCP_SETTINGS, 0);
        PumpMessages(100);
        PacketConfDlg& conf = PacketConfDlg::GetInstance();
        HWND confChild = conf.GetMdiChildHandle();
        ASSERT_TRUE(confChild && IsWindow(confChild));
        // The edit: IPv6.
        HWND ip = GetDlgItem(conf.GetDialogHandle(), IDC_PCS_IP);
        SendMessageW(ip, CB_SETCURSEL, 1, 0);
        SendMessageW(conf.GetDialogHandle(), WM_COMMAND, MAKEWPARAM(IDC_PCS_IP, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(ip));
        PumpMessages(30);
        SendMessageW(capture->GetDialogHandle(), WM_COMMAND, IDT_PCP_START, 0);
        PumpMessages(50);
        EXPECT_FALSE(IsWindow(confChild));
        EXPECT_TRUE(capture->Manager().IsRunning());
        EXPECT_EQ(capture->Config().settings.ipVersion, 1);
        SendMessageW(capture->GetDialogHandle(), WM_COMMAND, IDT_PCP_STOP, 0);
        PumpMessages(50);
        EXPECT_FALSE(capture->Manager().IsRunning());
    });
    EXPECT_NE(STRING::FromAnsi(ReadBytes(settings)).find(L"Mon_IP=1"), std::wstring::npos);
}
