// The port scan windows in the main window, driven through their messages:
// scans of loopback listeners, cancel, close, sort, clipboard and browser;
// the host list (add, load, save) and the host-list file chooser.

#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "MainWindowRun.h"
#include "NetnsHosts.h"
#include "net/FakeResolver.h"
#include "ProgramRun.h"
#include "ScanServers.h"
#include "TestFrame.h"
#include "foundation/FakeClipboard.h"
#include "app/MainDlg.h"
#include "foundation/Clipboard.h"
#include "foundation/ProgramState.h"
#include "foundation/ShellUtil.h"
#include "foundation/SqliteDb.h"
#include "foundation/StringUtil.h"
#include "foundation/window/EnterKey.h"
#include "foundation/window/WindowUtil.h"
#include "resources/portscan_ids.h"
#include "resources/resource_ids.h"
#include "settings/IniFile.h"
#include "tools/portscan/OpenFileHistoryDlg.h"
#include "tools/portscan/PortscanConfDlg.h"
#include "tools/portscan/PortScanWorker.h"
#include "tools/portscan/PortscanDlg.h"

using namespace TESTS;

namespace {

using Rows = std::vector<std::vector<std::wstring>>;

PortscanConfDlg* OpenSettings(HWND frame) {
    SendMessageW(frame, WM_COMMAND, IDM_PORT_SCAN, 0);
    PumpMessages(150);
    PortscanConfDlg* conf = PortscanConfDlg::Current();
    return conf && conf->GetMdiChildHandle() ? conf : nullptr;
}

void Click(HWND dialog, int id) {
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

void SetCheck(HWND dialog, int id, bool on) { CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED); }

bool WaitIdle(PortscanDlg& scan, DWORD limitMs = 60000) {
    const bool idle = PumpUntil([&scan] { return !scan.IsBusy(); }, limitMs);
    PumpMessages(50);
    return idle;
}

std::wstring Status(PortscanDlg& scan) {
    return SYSTEM::GetWindowTextString(GetDlgItem(scan.GetDialogHandle(), IDC_PSC_STATUS));
}

std::vector<std::wstring> Column(const Rows& rows, size_t column) {
    std::vector<std::wstring> cells;
    for (const auto& row : rows) cells.push_back(row[column]);
    return cells;
}

// Fills the settings window as a user would and starts the scan by a click.
void Prepare(PortscanConfDlg* conf, const std::wstring& ports, bool onlyOpen) {
    HWND dialog = conf->GetDialogHandle();
    SetCheck(dialog, IDC_PSS_TCP, true);
    SetCheck(dialog, IDC_PSS_UDP, false);
    SetCheck(dialog, IDC_PSS_DISP, onlyOpen);
    SetCheck(dialog, IDC_PSS_RESOLVE, false);
    SetCheck(dialog, IDC_PSS_PORT_TYPED, true);
    SetCheck(dialog, IDC_PSS_PORT_LISTED, false);
    SetDlgItemTextW(dialog, IDC_PSS_PORTS, ports.c_str());
    SetDlgItemTextW(dialog, IDC_PSS_TIMEOUT, L"1000");
}

void AddHosts(PortscanConfDlg* conf, std::initializer_list<const wchar_t*> hosts) {
    for (const wchar_t* host : hosts) {
        std::wstring text = host;
        EXPECT_EQ(conf->AddHost(text, 3, false), 0) << host;
    }
}

struct BoxSearch {
    HWND except = nullptr;
    HWND found = nullptr;
};

BOOL CALLBACK TakeMessageBox(HWND w, LPARAM p) {
    auto* search = reinterpret_cast<BoxSearch*>(p);
    if (w != search->except && IsWindowVisible(w) && SYSTEM::GetClassNameString(w) == L"#32770" &&
        GetDlgItem(w, 0xFFFF)) {
        search->found = w;
        return FALSE;
    }
    return TRUE;
}

// A message box (a dialog with the static text 0xFFFF) of this thread, other
// than `except`.
HWND MessageBoxShown(HWND except = nullptr) {
    BoxSearch search{except};
    EnumThreadWindows(GetCurrentThreadId(), TakeMessageBox, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Answers the host-list file chooser: each time it is shown, the next path
// is typed and accepted ("" cancels).
class Chooser {
public:
    explicit Chooser(std::vector<std::wstring> paths) {
        _paths = std::move(paths);
        _timer = SetTimer(nullptr, 0, 40, &Chooser::_tick);
    }
    ~Chooser() { KillTimer(nullptr, _timer); }

private:
    static void CALLBACK _tick(HWND, UINT, UINT_PTR, DWORD) {
        if (MessageBoxShown() || _paths.empty()) return;
        HWND chooser = FindWindowW(L"#32770", L"調査するホストの読込");
        if (!chooser || !IsWindowVisible(chooser)) return;
        const std::wstring path = _paths.front();
        _paths.erase(_paths.begin());
        SetDlgItemTextW(chooser, IDC_OFH_PATH, path.c_str());
        PostMessageW(chooser, WM_COMMAND, MAKEWPARAM(path.empty() ? IDC_OFH_CANCEL : IDC_OFH_ACCEPT, BN_CLICKED), 0);
    }
    static inline std::vector<std::wstring> _paths;
    UINT_PTR _timer = 0;
};

// Presses the buttons of the message boxes this thread shows, one after
// another, and keeps their texts.
class Boxes {
public:
    explicit Boxes(std::vector<int> buttons = {}, int otherwise = IDOK) {
        _buttons = std::move(buttons);
        _otherwise = otherwise;
        _texts.clear();
        _last = nullptr;
        _timer = SetTimer(nullptr, 0, 30, &Boxes::_tick);
    }
    ~Boxes() { KillTimer(nullptr, _timer); }
    const std::vector<std::wstring>& Texts() const { return _texts; }

private:
    static void CALLBACK _tick(HWND, UINT, UINT_PTR, DWORD) {
        HWND box = MessageBoxShown();
        if (!box || box == _last) return;
        _last = box;
        _texts.push_back(SYSTEM::GetWindowTextString(GetDlgItem(box, 0xFFFF)));
        const size_t i = _texts.size() - 1;
        PostMessageW(box, WM_COMMAND, static_cast<WPARAM>(i < _buttons.size() ? _buttons[i] : _otherwise), 0);
    }
    static inline std::vector<int> _buttons;
    static inline int _otherwise = IDOK;
    static inline std::vector<std::wstring> _texts;
    static inline HWND _last = nullptr;
    UINT_PTR _timer = 0;
};

struct RecordingShell : SYSTEM::ShellApi {
    bool Open(const std::wstring& program, const std::wstring& parameters) override {
        opened.push_back({program, parameters});
        return true;
    }
    std::vector<std::pair<std::wstring, std::wstring>> opened;
};

std::wstring IniText(const std::wstring& path) { return STRING::FromAnsi(ReadBytes(path)); }

}  // namespace

TEST(PortscanWindows, LoopbackScanListsRowsMarksAndSortsByClicks) {
    ScanListener v4(AF_INET, true, 22), v6(AF_INET6, false, 80);
    ASSERT_EQ(v4.port, 22) << "port 22 of 127.0.0.1 could not be taken";
    ASSERT_EQ(v6.port, 80) << "port 80 of ::1 could not be taken";
    TempDir dir;
    const std::wstring settings = WriteSettings(dir, "");
    Rows rows, tcpDesc, tcpAsc, portAsc, portDesc;
    std::wstring status, clip, page;
    int addressWidth = 0;
    std::vector<std::wstring> boxes;
    std::vector<std::pair<std::wstring, std::wstring>> opened;
    RunMainWindow(settings, [&](HWND frame) {
        PortscanConfDlg* conf = OpenSettings(frame);
        ASSERT_NE(conf, nullptr);
        EXPECT_EQ(SYSTEM::GetWindowTextString(conf->GetMdiChildHandle()), L"ポートスキャン設定");
        HWND dialog = conf->GetDialogHandle();
        // 127.0.0.1 through the IPv4 entry, ::1 through the IPv6 entry.
        SendDlgItemMessageW(dialog, IDC_PSS_IPV4, IPM_SETADDRESS, 0, MAKEIPADDRESS(127, 0, 0, 1));
        Click(dialog, IDC_PSS_ADD);
        Click(dialog, IDC_PSS_FAMILY_V6);
        CheckRadioButton(dialog, IDC_PSS_FAMILY_V4, IDC_PSS_FAMILY_V6, IDC_PSS_FAMILY_V6);
        Click(dialog, IDC_PSS_FAMILY_V6);
        SetDlgItemTextW(dialog, IDC_PSS_IPV6, L"::1");
        Click(dialog, IDC_PSS_ADD);
        ASSERT_EQ(ListView_GetItemCount(conf->HostList()), 2);
        // A name with ' and ; goes through unchanged.
        ListView_SetItemText(conf->HostList(), 0, 1, const_cast<wchar_t*>(L"o'neil; --"));
        Prepare(conf, L"20-22, 80", false);
        PumpMessages(100);
        RedrawWindow(nullptr, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        SaveScreenshot(L"corvale5_portscan_settings.png");
        Click(dialog, IDC_PSS_START);
        PortscanDlg& scan = conf->ScanWindow();
        ASSERT_NE(scan.GetMdiChildHandle(), nullptr);
        EXPECT_EQ(SYSTEM::GetWindowTextString(scan.GetMdiChildHandle()), L"ポートスキャン");
        ASSERT_TRUE(WaitIdle(scan));
        rows = scan.Rows();
        status = Status(scan);
        addressWidth = ListView_GetColumnWidth(scan.ListHandle(), 0);
        RedrawWindow(nullptr, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        SaveScreenshot(L"corvale5_portscan_run.png");

        HWND list = scan.ListHandle();
        auto clickColumn = [&](int column) {
            NMLISTVIEW nm{};
            nm.hdr.hwndFrom = list;
            nm.hdr.idFrom = IDC_PSC_LIST;
            nm.hdr.code = LVN_COLUMNCLICK;
            nm.iItem = -1;
            nm.iSubItem = column;
            SendMessageW(scan.GetDialogHandle(), WM_NOTIFY, IDC_PSC_LIST, reinterpret_cast<LPARAM>(&nm));
        };
        clickColumn(3);
        tcpDesc = scan.Rows();
        clickColumn(3);
        tcpAsc = scan.Rows();
        clickColumn(2);
        portAsc = scan.Rows();
        clickColumn(2);
        portDesc = scan.Rows();

        auto shell = std::make_shared<RecordingShell>();
        SYSTEM::ScopedSlot<SYSTEM::ShellSlot> recording(shell);
        Boxes answer;
        Click(scan.GetDialogHandle(), IDC_PSC_CLIP);
        PumpMessages(100);
        clip = STRING::FromAnsi(ClipboardText());
        DeleteFileW(SYSTEM::ProgramFile(L"corvale.html").c_str());
        Click(scan.GetDialogHandle(), IDC_PSC_BROWSE);
        page = STRING::FromAnsi(ReadBytes(SYSTEM::ProgramFile(L"corvale.html")));
        opened = shell->opened;
        boxes = answer.Texts();
    });
    ASSERT_EQ(rows.size(), 8u);
    // Default order: address, then port (::1 pads to 0000:..., first).
    EXPECT_EQ(Column(rows, 0), (std::vector<std::wstring>{L"::1", L"::1", L"::1", L"::1", L"127.0.0.1", L"127.0.0.1",
                                                          L"127.0.0.1", L"127.0.0.1"}));
    EXPECT_EQ(Column(rows, 2), (std::vector<std::wstring>{L"20", L"21", L"22", L"80", L"20", L"21", L"22", L"80"}));
    EXPECT_EQ(Column(rows, 3), (std::vector<std::wstring>{L"×", L"×", L"×", L"○", L"×", L"×", L"○", L"×"}));
    EXPECT_EQ(Column(rows, 4), std::vector<std::wstring>(8, L"－"));
    EXPECT_EQ(rows[4][1], L"o'neil; --");
    EXPECT_EQ(status, L"ポートスキャンが終了しました。");
    EXPECT_EQ(addressWidth, 250) << "an IPv6 host widens the address column";
    ASSERT_EQ(tcpDesc.size(), 8u);
    EXPECT_EQ(Column(tcpDesc, 3)[0], L"○");
    EXPECT_EQ(Column(tcpDesc, 3)[1], L"○");
    EXPECT_EQ(Column(tcpAsc, 3)[0], L"×");
    EXPECT_EQ(Column(tcpAsc, 3)[7], L"○");
    EXPECT_EQ(Column(portAsc, 2), (std::vector<std::wstring>{L"20", L"20", L"21", L"21", L"22", L"22", L"80", L"80"}));
    EXPECT_EQ(Column(portDesc, 2), (std::vector<std::wstring>{L"80", L"80", L"22", L"22", L"21", L"21", L"20", L"20"}));
    EXPECT_EQ(clip.rfind(L"IP アドレス\tホスト名\tポート\tTCP\tUDP\r\n", 0), 0u) << clip;
    EXPECT_NE(clip.find(L"127.0.0.1\to'neil; --\t"), std::wstring::npos);
    EXPECT_NE(page.find(L"<a href=\"\\\\--1.ipv6-literal.net\" target=\"_blank\">::1</a>"), std::wstring::npos);
    EXPECT_NE(page.find(L"o&#39;neil; --"), std::wstring::npos);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_NE((opened[0].first + opened[0].second).find(L"corvale.html"), std::wstring::npos);
    EXPECT_EQ(boxes, (std::vector<std::wstring>{L"結果一覧をクリップしました。"}));
}

TEST(PortscanWindows, CancelKeepsTheRowsSoFarAndCloseIsRefusedWhileRunning) {
    TempDir dir;
    const std::wstring settings = WriteSettings(dir, "");
    size_t cancelledRows = 0;
    std::wstring cancelledStatus, emptyStatus, emptyBox;
    bool stayedOpen = false;
    Rows emptyRows{{L"x"}};
    RunMainWindow(settings, [&](HWND frame) {
        PortscanConfDlg* conf = OpenSettings(frame);
        ASSERT_NE(conf, nullptr);
        for (int i = 1; i <= 256; ++i) {
            std::wstring host = L"127.0.1." + std::to_wstring(i % 256);
            if (i == 256) host = L"127.0.2.1";
            conf->AddHost(host, 3, false);
        }
        Prepare(conf, L"1-10", false);
        SetDlgItemTextW(conf->GetDialogHandle(), IDC_PSS_THREAD, L"1");
        Click(conf->GetDialogHandle(), IDC_PSS_START);
        PortscanDlg& scan = conf->ScanWindow();
        // A loaded machine may take a while to get the run going.
        ASSERT_TRUE(PumpUntil([&scan] { return scan.IsBusy(); }));
        SendMessageW(scan.GetMdiChildHandle(), WM_CLOSE, 0, 0);
        PumpMessages(20);
        stayedOpen = IsWindow(scan.GetMdiChildHandle()) && scan.IsBusy();
        Click(scan.GetDialogHandle(), IDC_PSC_CANCEL);
        ASSERT_TRUE(WaitIdle(scan));
        cancelledRows = scan.Rows().size();
        cancelledStatus = Status(scan);

        // Only open ports listed, none open: an empty list.
        Prepare(conf, L"1-3", true);
        Click(conf->GetDialogHandle(), IDC_PSS_START);
        ASSERT_TRUE(WaitIdle(scan));
        emptyRows = scan.Rows();
        emptyStatus = Status(scan);
        Boxes answer;
        Click(scan.GetDialogHandle(), IDC_PSC_CLIP);
        PumpMessages(100);
        if (!answer.Texts().empty()) emptyBox = answer.Texts()[0];
    });
    EXPECT_TRUE(stayedOpen);
    EXPECT_GT(cancelledRows, 0u);
    EXPECT_LT(cancelledRows, 2560u);
    EXPECT_EQ(cancelledStatus, L"ポートスキャンを中止しました。");
    EXPECT_TRUE(emptyRows.empty());
    EXPECT_EQ(emptyStatus, L"ポートスキャンが終了しました。");
    EXPECT_EQ(emptyBox, L"結果一覧にデータがありません。");
}

// Leaves the boxes of this thread open while the scan runs and keeps the
// texts of those shown; with an owner for another box, that window opens a
// box of its own over the question as soon as the question shows. Once the
// scan is idle, what is still open is answered "はい" (the other box's
// answer is kept).
class AnswerOnceIdle {
public:
    AnswerOnceIdle(PortscanDlg& scan, HWND otherOwner) {
        _scan = &scan;
        _otherOwner = otherOwner;
        _question = _other = nullptr;
        _seen.clear();
        _texts.clear();
        _idleSeen = _questionOpenWhenIdle = _otherOpenWhenIdle = false;
        _otherAnswer = 0;
        _timer = SetTimer(nullptr, 0, 30, &AnswerOnceIdle::_tick);
    }
    ~AnswerOnceIdle() { KillTimer(nullptr, _timer); }
    const std::vector<std::wstring>& Texts() const { return _texts; }
    bool QuestionOpenWhenIdle() const { return _questionOpenWhenIdle; }
    bool OtherOpenWhenIdle() const { return _otherOpenWhenIdle; }
    int OtherAnswer() const { return _otherAnswer; }

private:
    // Runs again inside the other box's loop while that box is open.
    static void CALLBACK _tick(HWND, UINT, UINT_PTR, DWORD) {
        for (HWND box : {MessageBoxShown(), MessageBoxShown(_question)}) {
            if (!box || std::find(_seen.begin(), _seen.end(), box) != _seen.end()) continue;
            _seen.push_back(box);
            _texts.push_back(SYSTEM::GetWindowTextString(GetDlgItem(box, 0xFFFF)));
        }
        if (!_question) {
            if (_seen.empty()) return;
            _question = _seen.front();
            if (_otherOwner)
                _otherAnswer =
                    SYSTEM::WindowUtil(_otherOwner).MessageBox(L"別のウィンドウの確認です。", L"Corvale5", MB_YESNO);
            return;
        }
        if (_otherOwner && !_other) _other = MessageBoxShown(_question);
        if (_scan->IsBusy() || _idleSeen) return;
        _idleSeen = true;
        _questionOpenWhenIdle = IsWindowVisible(_question) != FALSE;
        _otherOpenWhenIdle = _other && IsWindowVisible(_other);
        if (_otherOpenWhenIdle) PostMessageW(_other, WM_COMMAND, IDYES, 0);
        if (_questionOpenWhenIdle) PostMessageW(_question, WM_COMMAND, IDYES, 0);
    }
    static inline PortscanDlg* _scan = nullptr;
    static inline HWND _otherOwner = nullptr;
    static inline HWND _question = nullptr;
    static inline HWND _other = nullptr;
    static inline std::vector<HWND> _seen;
    static inline std::vector<std::wstring> _texts;
    static inline bool _idleSeen = false;
    static inline bool _questionOpenWhenIdle = false;
    static inline bool _otherOpenWhenIdle = false;
    static inline int _otherAnswer = 0;
    UINT_PTR _timer = 0;
};

TEST(PortscanWindows, ACancelQuestionStillOpenWhenTheRunEndsIsAnsweredNo) {
    // The question alone, and with a box of the settings window opened over
    // it: the end of the run answers the question, never the other box.
    for (const bool otherBoxOver : {false, true}) {
        SCOPED_TRACE(otherBoxOver ? "another box over the question" : "the question on top");
        TempDir dir;
        const std::wstring settings = WriteSettings(dir, "");
        std::vector<std::wstring> boxes;
        bool questionOpenWhenIdle = true, otherOpenWhenIdle = false, busyAfter = true, cancelEnabled = true;
        int otherAnswer = 0;
        std::wstring statusAfter, nextStatus;
        size_t nextRows = 0;
        RunMainWindow(settings, [&](HWND frame) {
            PortscanConfDlg* conf = OpenSettings(frame);
            ASSERT_NE(conf, nullptr);
            HWND dialog = conf->GetDialogHandle();
            AddHosts(conf, {L"127.0.0.1"});
            // UDP to closed loopback ports: each probe waits out its time-out,
            // so the run lasts a few seconds.
            Prepare(conf, L"1-3", false);
            SetCheck(dialog, IDC_PSS_UDP, true);
            SetDlgItemTextW(dialog, IDC_PSS_THREAD, L"1");
            Click(dialog, IDC_PSS_START);
            PortscanDlg& scan = conf->ScanWindow();
            ASSERT_TRUE(PumpUntil([&scan] { return scan.IsBusy(); }));
            {
                // "中止" set off with Enter asks first; the question is left
                // open while the run ends.
                SYSTEM::ScopedSlot<SYSTEM::EnterKeySlot> enterDown([] { return true; });
                AnswerOnceIdle answer(scan, otherBoxOver ? dialog : nullptr);
                Click(scan.GetDialogHandle(), IDC_PSC_CANCEL);
                boxes = answer.Texts();
                questionOpenWhenIdle = answer.QuestionOpenWhenIdle();
                otherOpenWhenIdle = answer.OtherOpenWhenIdle();
                otherAnswer = answer.OtherAnswer();
            }
            PumpMessages(100);
            busyAfter = scan.IsBusy();
            statusAfter = Status(scan);
            cancelEnabled = IsWindowEnabled(GetDlgItem(scan.GetDialogHandle(), IDC_PSC_CANCEL)) != FALSE;

            // The next run starts and ends as usual.
            SetCheck(dialog, IDC_PSS_UDP, false);
            Click(dialog, IDC_PSS_START);
            ASSERT_TRUE(WaitIdle(scan));
            nextStatus = Status(scan);
            nextRows = scan.Rows().size();
        });
        std::vector<std::wstring> expectedBoxes{L"ポートスキャンを中止します。\nよろしいですか？"};
        if (otherBoxOver) expectedBoxes.push_back(L"別のウィンドウの確認です。");
        EXPECT_EQ(boxes, expectedBoxes);
        EXPECT_FALSE(questionOpenWhenIdle) << "the question outlived the run";
        if (otherBoxOver) {
            EXPECT_TRUE(otherOpenWhenIdle) << "the end of the run closed the other window's box";
            EXPECT_EQ(otherAnswer, IDYES);
        }
        EXPECT_FALSE(busyAfter);
        EXPECT_EQ(statusAfter, L"ポートスキャンが終了しました。");
        EXPECT_FALSE(cancelEnabled);
        EXPECT_EQ(nextStatus, L"ポートスキャンが終了しました。");
        EXPECT_EQ(nextRows, 3u);
    }
}

TEST(PortscanWindows, ClosingTheProgramMidScanEndsWithoutAHang) {
    TempDir dir;
    const std::wstring settings = WriteSettings(dir, "");
    ULONGLONG closing = 0;
    bool started = false;
    RunMainWindow(settings, [&](HWND frame) {
        PortscanConfDlg* conf = OpenSettings(frame);
        ASSERT_NE(conf, nullptr);
        for (int i = 1; i <= 200; ++i) {
            std::wstring host = L"127.0.3." + std::to_wstring(i);
            conf->AddHost(host, 3, false);
        }
        Prepare(conf, L"1-10", false);
        SetDlgItemTextW(conf->GetDialogHandle(), IDC_PSS_THREAD, L"2");
        Click(conf->GetDialogHandle(), IDC_PSS_START);
        // A loaded machine may take a while to get the run going: the wait
        // looks between the run's messages, so it ends while the run goes on.
        started = PumpUntil([conf] { return conf->ScanWindow().IsBusy(); });
        closing = GetTickCount64();
    });
    EXPECT_TRUE(started);
    EXPECT_LT(GetTickCount64() - closing, 5000u) << "the scan was cancelled, not run to its end";
}

TEST(PortscanWindows, DefaultOrderComparesAddressesAsNumbers) {
    TempDir dir;
    Rows rows;
    RunMainWindow(WriteSettings(dir, ""), [&](HWND frame) {
        PortscanConfDlg* conf = OpenSettings(frame);
        ASSERT_NE(conf, nullptr);
        AddHosts(conf, {L"127.0.0.10", L"127.0.0.9"});
        Prepare(conf, L"7", false);
        Click(conf->GetDialogHandle(), IDC_PSS_START);
        ASSERT_TRUE(WaitIdle(conf->ScanWindow()));
        rows = conf->ScanWindow().Rows();
    });
    EXPECT_EQ(Column(rows, 0), (std::vector<std::wstring>{L"127.0.0.9", L"127.0.0.10"}));
}

TEST(PortscanWindows, AddedHostsAndTheirMessages) {
    TempDir dir;
    std::vector<std::wstring> boxes, hosts;
    int full = -1, listed = -1;
    RunMainWindow(WriteSettings(dir, ""), [&](HWND frame) {
        PortscanConfDlg* conf = OpenSettings(frame);
        ASSERT_NE(conf, nullptr);
        HWND dialog = conf->GetDialogHandle();
        Boxes answer({IDOK, IDOK, IDNO});
        // Not an address of the family.
        CheckRadioButton(dialog, IDC_PSS_FAMILY_V4, IDC_PSS_FAMILY_V6, IDC_PSS_FAMILY_V6);
        Click(dialog, IDC_PSS_FAMILY_V6);
        SetDlgItemTextW(dialog, IDC_PSS_IPV6, L"10.0.0.1");
        Click(dialog, IDC_PSS_ADD);
        // Stored in its compressed lower-case form; again, in other case: listed.
        SetDlgItemTextW(dialog, IDC_PSS_IPV6, L"FE80::0001");
        Click(dialog, IDC_PSS_ADD);
        SetDlgItemTextW(dialog, IDC_PSS_IPV6, L"FE80::1");
        Click(dialog, IDC_PSS_ADD);
        EXPECT_TRUE(SYSTEM::GetWindowTextString(GetDlgItem(dialog, IDC_PSS_IPV6)).empty());
        std::wstring upper = L"FE80::1";
        listed = conf->AddHost(upper, 3, false);
        std::wstring empty;
        EXPECT_EQ(conf->AddHost(empty, 3, false), 2);
        for (int i = 1; i <= 255; ++i) {
            std::wstring host = L"10.1.0." + std::to_wstring(i);
            conf->AddHost(host, 3, false);
        }
        std::wstring more = L"10.2.0.1";
        full = conf->AddHost(more, 3, false);
        SetDlgItemTextW(dialog, IDC_PSS_IPV6, L"fe80::2");
        Click(dialog, IDC_PSS_ADD);
        // Asked to replace the list: No keeps it.
        std::wstring asked = L"10.3.0.1";
        EXPECT_EQ(conf->AddHost(asked, 3, true), 5);
        PumpMessages(50);
        boxes = answer.Texts();
        hosts.push_back(ListItemText(conf->HostList(), 0, 0));
        hosts.push_back(std::to_wstring(ListView_GetItemCount(conf->HostList())));
    });
    EXPECT_EQ(listed, 1);
    EXPECT_EQ(full, 4);
    EXPECT_EQ(boxes, (std::vector<std::wstring>{L"調査するホストには正しいIPアドレス形式を入力してください。",
                                                L"調査するホストに256以上のホストを登録できません。",
                                                L"調査するホストを削除して読み込みますか？"}));
    EXPECT_EQ(hosts, (std::vector<std::wstring>{L"fe80::1", L"256"}));
}

TEST(PortscanWindows, HostListFilesLoadSaveAndTheChooserHistory) {
    TempDir dir;
    const std::wstring settings = WriteSettings(dir, "");
    const std::wstring good = dir.Write(L"good.txt", "192.168.0.1,pc\r\nname-only\r\n10.0.0.5\tx\r\n");
    const std::wstring none = dir.Write(L"none.txt", "pc\r\n\r\nserver\r\n");
    const std::wstring missing = dir.File(L"missing.txt");
    std::vector<std::wstring> boxes, hosts, historyAfterLoad, historyAfterMissing;
    RunMainWindow(settings, [&](HWND frame) {
        PortscanConfDlg* conf = OpenSettings(frame);
        ASSERT_NE(conf, nullptr);
        HWND dialog = conf->GetDialogHandle();
        SetCheck(dialog, IDC_PSS_RESOLVE, false);
        Boxes answer({IDOK, IDOK, IDOK});
        {
            Chooser choose({good});
            Click(dialog, IDC_PSS_LOAD);
        }
        for (int i = 0; i < ListView_GetItemCount(conf->HostList()); ++i)
            hosts.push_back(ListItemText(conf->HostList(), i, 0));
        historyAfterLoad = OpenFileHistoryDlg::LoadHistory();
        {
            Chooser choose({none});
            Click(dialog, IDC_PSS_LOAD);
        }
        {
            // A missing file is told and leaves the history; then cancel.
            OpenFileHistoryDlg::AddHistory(missing);
            Chooser choose({missing, L""});
            Click(dialog, IDC_PSS_LOAD);
        }
        historyAfterMissing = OpenFileHistoryDlg::LoadHistory();
        PumpMessages(50);
        boxes = answer.Texts();
    });
    EXPECT_EQ(hosts, (std::vector<std::wstring>{L"192.168.0.1", L"10.0.0.5"}));
    EXPECT_EQ(historyAfterLoad, (std::vector<std::wstring>{good}));
    EXPECT_EQ(boxes, (std::vector<std::wstring>{L"調査するホストを読み込みました。", L"有効なホストがありませんでした。",
                                                L"指定したファイルは存在しません。"}));
    EXPECT_EQ(historyAfterMissing, (std::vector<std::wstring>{good}));
}

TEST(PortscanWindows, TheHistoryKeepsTenDistinctFileNames) {
    TempDir dir;
    std::vector<std::wstring> first, trimmed, moved;
    RunMainWindow(WriteSettings(dir, ""), [&](HWND) {
        IniFile ini;
        ini.section = L"PortScan";
        ini.WriteString(L"HostFile", L"a.txt|a.txt|CON.txt|b.txt");
        first = OpenFileHistoryDlg::LoadHistory();
        for (int i = 0; i < 12; ++i) OpenFileHistoryDlg::AddHistory(L"f" + std::to_wstring(i) + L".txt");
        trimmed = OpenFileHistoryDlg::LoadHistory();
        OpenFileHistoryDlg::AddHistory(L"f5.txt");
        moved = OpenFileHistoryDlg::LoadHistory();
    });
    EXPECT_EQ(first, (std::vector<std::wstring>{L"a.txt", L"b.txt"}));
    ASSERT_EQ(trimmed.size(), 10u);
    EXPECT_EQ(trimmed.front(), L"f11.txt");
    EXPECT_EQ(trimmed.back(), L"f2.txt");
    ASSERT_EQ(moved.size(), 10u);
    EXPECT_EQ(moved.front(), L"f5.txt");
    EXPECT_EQ(std::count(moved.begin(), moved.end(), L"f5.txt"), 1);
}

TEST(PortscanWindows, EnterAsksBeforeTheStartAndOnlyChangedKeysAreWritten) {
    TempDir dir;
    const std::wstring settings = WriteSettings(dir, "");
    std::vector<std::wstring> boxes;
    bool startedAfterNo = true;
    std::wstring saved, before;
    RunMainWindow(settings, [&](HWND frame) {
        PortscanConfDlg* conf = OpenSettings(frame);
        ASSERT_NE(conf, nullptr);
        AddHosts(conf, {L"127.0.0.1"});
        Prepare(conf, L"7", false);
        before = IniText(settings);
        {
            SYSTEM::ScopedSlot<SYSTEM::EnterKeySlot> enterDown([] { return true; });
            Boxes answer({IDNO});
            Click(conf->GetDialogHandle(), IDC_PSS_START);
            PumpMessages(100);
            boxes = answer.Texts();
        }
        startedAfterNo = conf->ScanWindow().GetMdiChildHandle() != nullptr;
        EXPECT_EQ(IniText(settings), before);
        Click(conf->GetDialogHandle(), IDC_PSS_START);
        ASSERT_TRUE(WaitIdle(conf->ScanWindow()));
        saved = IniText(settings);
    });
    EXPECT_EQ(boxes, (std::vector<std::wstring>{L"ポートスキャンを開始します。\nよろしいですか？"}));
    EXPECT_FALSE(startedAfterNo);
    EXPECT_NE(saved.find(L"IPAddress=127.0.0.1"), std::wstring::npos) << saved;
    EXPECT_NE(saved.find(L"PortRange=7"), std::wstring::npos) << saved;
    EXPECT_NE(saved.find(L"Disp=0"), std::wstring::npos) << saved;
    // Values equal to their defaults are not written.
    const std::wstring section = saved.substr(saved.find(L"[PortScan]"));
    EXPECT_EQ(section.find(L"TimeOut="), std::wstring::npos) << saved;
    EXPECT_EQ(section.find(L"TCP="), std::wstring::npos) << saved;
}

TEST(PortScanProbes, AnAddressWhereNobodyAnswersIsClosedAfterTheTimeOut) {
    const std::string state = RunHostsScript(L"up");
    ASSERT_EQ(state, "ok") << "the test hosts could not be made";
    SocketLayer layer;
    auto targets = std::make_shared<PORTSCAN::ScanTargets>();
    SOCKADDR_INET nobody{};
    nobody.Ipv4.sin_family = AF_INET;
    InetPtonW(AF_INET, L"10.200.3.3", &nobody.Ipv4.sin_addr);
    targets->addresses = {nobody};
    targets->ports = {80};
    PortScanResult result;
    WORKER::PortScanWorker job([&](const PortScanResult& r) { result = r; }, 0, 0, targets, true, false, 700);
    const ULONGLONG start = GetTickCount64();
    job.exec();
    const ULONGLONG ms = GetTickCount64() - start;
    RunHostsScript(L"down");
    EXPECT_EQ(result.tcp, 0);
    EXPECT_GE(ms, 650u) << "closed by the time-out, not by an answer";
    EXPECT_LT(ms, 3000u);
}

TEST(PortscanWindows, NamesAreResolvedForAddedHostsAndTheRunShowsThem) {
    auto fake = std::make_shared<TESTS::FakeResolver>();
    fake->reverse[L"1.0.0.127.in-addr.arpa"] = {0, {L"loopback.test"}};
    fake->reverse[L"2.0.0.127.in-addr.arpa"] = {20000, {L"slow.test"}};
    TESTS::ScopedResolver scoped(fake);
    TempDir dir;
    std::wstring named, pending;
    Rows rows;
    ULONGLONG closing = 0;
    RunMainWindow(WriteSettings(dir, ""), [&](HWND frame) {
        PortscanConfDlg* conf = OpenSettings(frame);
        ASSERT_NE(conf, nullptr);
        HWND dialog = conf->GetDialogHandle();
        SetCheck(dialog, IDC_PSS_RESOLVE, true);
        SendDlgItemMessageW(dialog, IDC_PSS_IPV4, IPM_SETADDRESS, 0, MAKEIPADDRESS(127, 0, 0, 1));
        Click(dialog, IDC_PSS_ADD);
        PumpUntil([conf] { return !conf->IsResolving() && ListItemText(conf->HostList(), 0, 1) != L"<名前解決中>"; });
        named = ListItemText(conf->HostList(), 0, 1);
        Prepare(conf, L"7", false);
        SetCheck(dialog, IDC_PSS_RESOLVE, true);
        Click(dialog, IDC_PSS_START);
        ASSERT_TRUE(WaitIdle(conf->ScanWindow()));
        rows = conf->ScanWindow().Rows();
        // A slow name: the program closes while it is being resolved.
        SendDlgItemMessageW(dialog, IDC_PSS_IPV4, IPM_SETADDRESS, 0, MAKEIPADDRESS(127, 0, 0, 2));
        Click(dialog, IDC_PSS_ADD);
        PumpMessages(100);
        pending = ListItemText(conf->HostList(), 1, 1);
        closing = GetTickCount64();
    });
    EXPECT_EQ(named, L"loopback.test");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][1], L"loopback.test");
    EXPECT_EQ(pending, L"<名前解決中>");
    EXPECT_LT(GetTickCount64() - closing, 15000u) << "the resolution's wait ends with its time-out at the latest";
}
