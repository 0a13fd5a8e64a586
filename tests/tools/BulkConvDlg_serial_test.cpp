// The bulk address conversion window opened in a harness frame and driven
// through its messages: the path checks and questions, a run behind the
// progress dialog with recorded lookups, a cancel, the files it cannot use,
// the editor launch, and the progress dialog's bar and close.

#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "TestSupport.h"
#include "foundation/ServiceSlot.h"
#include "foundation/StringUtil.h"
#include "foundation/window/EnterKey.h"
#include "foundation/window/ProgressImple.h"
#include "foundation/window/WindowUtil.h"
#include "net/FakeResolver.h"
#include "pages/PagesTestSupport.h"
#include "resources/bulk_convert_ids.h"
#include "tools/bulkconv/BulkConvDlg.h"
#include "window/TestFrame.h"

using PAGES::BoxWatcher;
using PAGES::Click;
using PAGES::SetText;

namespace {

const wchar_t kTitle[] = L"IPアドレス一括変換";
const wchar_t kStop[] = L"変換中止";
const wchar_t kBadPath[] = L"の入力内容に誤りがあります。\n使用できない文字や、文字数(1～260)を確認してください。";

bool g_enterDown = false;
bool FakeEnter() { return g_enterDown; }

// The PTR query name of 2001:db8::<n> (n below 0x10000).
std::wstring Ip6ArpaName(unsigned n) {
    const wchar_t* hex = L"0123456789abcdef";
    std::wstring out;
    for (int i = 0; i < 4; ++i) out += std::wstring(1, hex[(n >> (4 * i)) & 15]) + L".";
    for (int i = 0; i < 20; ++i) out += L"0.";
    return out + L"8.b.d.0.1.0.0.2.ip6.arpa";
}

struct Launch {
    std::wstring program, parameters;
    int count = 0;
};

class BulkConvWindow : public testing::Test {
protected:
    void SetUp() override {
        g_enterDown = false;
        wchar_t self[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        _savedEditor = SYSTEM::GetEditorPath();
        SYSTEM::SetEditorPath(self);  // an existing program stands for the editor
        editor = self;
        _child = bulk->RegistMdiChild(GetModuleHandleW(nullptr), frame.Client(), L"IDD_BCV", kTitle, IDD_BCV,
                                      &BulkConvDlg::DlgProc, 0, false, &frame);
        ASSERT_NE(_child, nullptr);
        PumpMessages();
        dialog = bulk->GetDialogHandle();
    }
    void TearDown() override { SYSTEM::SetEditorPath(_savedEditor); }

    void Paths(const std::wstring& source, const std::wstring& destination) {
        SetText(dialog, IDC_BCV_SOURCE, source);
        SetText(dialog, IDC_BCV_DESTINATION, destination);
    }
    // A click on "変　換": returns when the run (if any) and its questions are over.
    void Convert() { Click(dialog, IDOK); }

    // A source of `count` IPv6 addresses, two to a line, every third one named.
    std::wstring Source(unsigned count, DWORD delayMs = 0) {
        std::string text;
        for (unsigned i = 1; i <= count; ++i) {
            text += "2001:db8::" + STRING::ToAnsi(std::to_wstring(i)) + (i % 2 ? " " : "\r\n");
            if (i % 3 == 0) fake->reverse[Ip6ArpaName(0x0000 + HexOf(i))] = {delayMs, {L"h" + std::to_wstring(i)}};
            else if (delayMs) fake->reverse[Ip6ArpaName(HexOf(i))] = {delayMs, {}};
        }
        return dir.Write(L"source.txt", text);
    }
    // The number whose hexadecimal digits read as the decimal text of i.
    static unsigned HexOf(unsigned i) { return static_cast<unsigned>(std::stoul(std::to_string(i), nullptr, 16)); }

    std::shared_ptr<TESTS::FakeResolver> fake = std::make_shared<TESTS::FakeResolver>();
    TESTS::ScopedResolver scoped{fake};
    SYSTEM::ScopedSlot<SYSTEM::EnterKeySlot> enter{&FakeEnter};
    Launch launch;
    SYSTEM::ScopedSlot<SYSTEM::ShellLaunchSlot> launcher{[this](const std::wstring& program,
                                                                 const std::wstring& parameters) {
        launch.program = program;
        launch.parameters = parameters;
        ++launch.count;
        return true;
    }};
    TESTS::TempDir dir;
    TestFrame frame;
    std::unique_ptr<BulkConvDlg> bulk = std::make_unique<BulkConvDlg>();
    HWND dialog = nullptr;
    std::wstring editor;

private:
    HWND _child = nullptr;
    std::wstring _savedEditor;
};

}  // namespace

TEST_F(BulkConvWindow, RefusesPathsItCannotUse) {
    const std::wstring source = dir.Write(L"in.txt", "10.0.0.1\r\n");
    CreateDirectoryW(dir.File(L"sub").c_str(), nullptr);
    wchar_t current[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, current);
    SetCurrentDirectoryW(dir.Path().c_str());
    const struct {
        std::wstring source, destination, text;
        int field;
    } cases[] = {
        {L"", dir.File(L"out.txt"), L"変換元ファイルが未入力です。", IDC_BCV_SOURCE},
        {dir.File(L"sub"), dir.File(L"out.txt"), L"変換元ファイルに指定したファイルが存在しません。", IDC_BCV_SOURCE},
        {source, L"", L"変換先ファイルが未入力です。", IDC_BCV_DESTINATION},
        {source, dir.File(L"none\\out.txt"), L"変換先ファイルに指定したフォルダが存在しません。", IDC_BCV_DESTINATION},
        {source, L"out.txt", std::wstring(L"変換先ファイル") + kBadPath, IDC_BCV_DESTINATION},
        {source, dir.File(L"out?.txt"), std::wstring(L"変換先ファイル") + kBadPath, IDC_BCV_DESTINATION},
    };
    for (const auto& c : cases) {
        BoxWatcher boxes;
        Paths(c.source, c.destination);
        Convert();
        PumpMessages();
        ASSERT_EQ(boxes.boxes.size(), 1u) << STRING::ToUtf8(c.text);
        EXPECT_EQ(boxes.boxes[0].text, c.text);
        EXPECT_EQ(boxes.boxes[0].caption, kStop);
        EXPECT_EQ(boxes.boxes[0].icon, static_cast<UINT>(MB_ICONERROR));
        EXPECT_EQ(GetFocus(), GetDlgItem(dialog, c.field)) << STRING::ToUtf8(c.text);
    }
    // The source under another name: in another letter case, or relative.
    for (const std::wstring& same : {dir.File(L"IN.TXT"), std::wstring(L".\\in.txt")}) {
        BoxWatcher boxes;
        Paths(source, same);
        Convert();
        PumpMessages();
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, L"変換元ファイルを変換先ファイルには指定できません。");
        EXPECT_EQ(boxes.boxes[0].caption, kTitle);
    }
    SetCurrentDirectoryW(current);
    EXPECT_EQ(TESTS::ReadBytes(source), "10.0.0.1\r\n");
    EXPECT_EQ(bulk->ProgressDialog(), nullptr);
}

TEST_F(BulkConvWindow, AsksBeforeOverwritingAndOnEnterOnly) {
    const std::wstring source = Source(4);
    const std::wstring destination = dir.Write(L"out.txt", "old");
    Paths(source, destination);
    {
        BoxWatcher boxes;
        boxes.Queue(IDNO);
        Convert();
        PumpMessages();
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, L"変換先ファイル out.txt は既に存在します。\n上書きしますか？");
        EXPECT_EQ(TESTS::ReadBytes(destination), "old");
    }
    {
        // Enter: the start question; "no" starts nothing.
        g_enterDown = true;
        BoxWatcher boxes;
        boxes.Queue(IDYES);
        boxes.Queue(IDNO);
        Convert();
        PumpMessages();
        ASSERT_EQ(boxes.boxes.size(), 2u);
        EXPECT_EQ(boxes.boxes[1].text, L"IPアドレス一括変換を開始します。\nよろしいですか？");
        EXPECT_EQ(boxes.boxes[1].icon, static_cast<UINT>(MB_ICONQUESTION));
        EXPECT_EQ(TESTS::ReadBytes(destination), "old");
        EXPECT_EQ(bulk->ProgressDialog(), nullptr);
    }
    {
        // A click: overwrite "yes", no start question, then the result question.
        g_enterDown = false;
        BoxWatcher boxes;
        boxes.Queue(IDYES);
        boxes.Queue(IDNO);
        Convert();
        PumpMessages();
        ASSERT_EQ(boxes.boxes.size(), 2u);
        EXPECT_EQ(boxes.boxes[1].text, L"変換結果を表示しますか？");
        EXPECT_EQ(boxes.boxes[1].caption, L"変換完了");
        EXPECT_EQ(TESTS::ReadBytes(destination), "2001:db8::1 2001:db8::2\r\nh3 2001:db8::4\r\n");
        EXPECT_EQ(launch.count, 0);
    }
}

TEST_F(BulkConvWindow, RunsBehindTheProgressDialogAndOpensTheCopy) {
    const std::wstring source = Source(300);
    // A slow lookup keeps the dialog up for its picture.
    fake->reverse[Ip6ArpaName(HexOf(1))] = {1500, {}};
    const std::wstring destination = dir.File(L"out file.txt");
    Paths(source, destination);
    PumpMessages();
    SaveScreenshot(L"bulkconv_window.png");
    const DWORD uiThread = GetCurrentThreadId();
    bool seen = false;
    std::thread watcher([&] {
        HWND progress = FindThreadDialog(uiThread, IDC_BCV_PROGRESS_CANCEL, 10000);
        if (!progress) return;
        seen = SYSTEM::GetWindowTextString(progress) == L"変換中...";
        Sleep(500);
        SaveScreenshot(L"bulkconv_progress.png");
    });
    BoxWatcher boxes;
    boxes.Queue(IDYES);
    Convert();
    watcher.join();
    PumpMessages();
    EXPECT_TRUE(seen);
    ASSERT_EQ(bulk->LastOutcome(), BULKCONV::Outcome::Written);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, L"変換結果を表示しますか？");
    // The last count is shown before the dialog ends.
    EXPECT_EQ(bulk->ProgressDialog()->ShownStatus(), L"300/300");
    const std::string copy = TESTS::ReadBytes(destination);
    EXPECT_EQ(copy.substr(0, 39), "2001:db8::1 2001:db8::2\r\nh3 2001:db8::4");
    EXPECT_NE(copy.find("h300\r\n"), std::string::npos);
    // The editor gets the path quoted: it has a blank.
    EXPECT_EQ(launch.count, 1);
    EXPECT_EQ(launch.program, editor);
    EXPECT_EQ(launch.parameters, L"\"" + destination + L"\"");
}

TEST_F(BulkConvWindow, CancelClosesAtOnceAndWritesNothing) {
    const std::wstring source = Source(60, 8000);
    const std::wstring destination = dir.File(L"out.txt");
    Paths(source, destination);
    const DWORD uiThread = GetCurrentThreadId();
    std::thread canceller([&] {
        HWND progress = FindThreadDialog(uiThread, IDC_BCV_PROGRESS_CANCEL, 10000);
        if (!progress) return;
        Sleep(300);
        PostMessageW(progress, WM_COMMAND, MAKEWPARAM(IDC_BCV_PROGRESS_CANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(progress, IDC_BCV_PROGRESS_CANCEL)));
    });
    BoxWatcher boxes;
    const ULONGLONG start = GetTickCount64();
    Convert();
    const ULONGLONG took = GetTickCount64() - start;
    canceller.join();
    PumpMessages(300);
    EXPECT_LT(took, 4000u);
    EXPECT_EQ(bulk->LastOutcome(), BULKCONV::Outcome::Cancelled);
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_FALSE(TESTS::FileExists(destination));
    EXPECT_EQ(launch.count, 0);
    // The next run waits for the cancelled one and goes through.
    Paths(dir.Write(L"quick.txt", "2001:db8::ffff\r\n"), destination);
    boxes.Queue(IDNO);
    Convert();
    PumpMessages();
    EXPECT_EQ(bulk->LastOutcome(), BULKCONV::Outcome::Written);
    EXPECT_TRUE(TESTS::FileExists(destination));
}

TEST_F(BulkConvWindow, ReportsFilesItCannotReadOrWrite) {
    const std::wstring source = Source(4);
    const std::wstring destination = dir.Write(L"out.txt", "old");
    const struct {
        std::wstring locked;
        const wchar_t* text;
    } cases[] = {
        {source, L"ファイルのオープンに失敗しました。"},
        {destination, L"ファイルの作成に失敗しました。"},
    };
    for (const auto& c : cases) {
        // Held open without sharing: it can be neither read nor replaced.
        SYSTEM::UniqueHandle held(
            CreateFileW(c.locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(held);
        Paths(source, destination);
        BoxWatcher boxes;
        boxes.Queue(IDYES);
        Convert();
        PumpMessages();
        ASSERT_EQ(boxes.boxes.size(), 2u);
        EXPECT_EQ(boxes.boxes[1].text, c.text);
        EXPECT_EQ(boxes.boxes[1].caption, kStop);
        EXPECT_EQ(boxes.boxes[1].icon, static_cast<UINT>(MB_ICONERROR));
    }
    EXPECT_EQ(TESTS::ReadBytes(destination), "old");
    // No address: said so, and no result question.
    const std::wstring none = dir.Write(L"none.txt", "no address\r\n");
    Paths(none, dir.File(L"new.txt"));
    BoxWatcher boxes;
    Convert();
    PumpMessages();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, L"変換元ファイルにIPアドレスが見つかりませんでした。");
    EXPECT_FALSE(TESTS::FileExists(dir.File(L"new.txt")));
    EXPECT_EQ(launch.count, 0);
}

// The bar scales a 32-bit maximum into the control's range; a close hands
// the workers a bar that shows nothing.
TEST(BulkConvProgress, ShowsLargeRangesWholeAndLetsGoOfTheBarOnClose) {
    TestFrame frame;
    auto dialog = std::make_shared<BulkConvhProgressDialog>(100);
    PAGES::Script script;
    HWND bar = nullptr;
    std::shared_ptr<PROGRESS::Bar> shown;
    LRESULT position = -1, high = -1;
    script.Add([&] {
        bar = GetDlgItem(dialog->Handle(), IDC_BCV_PROGRESS_BAR);
        shown = dialog->Upper();
        shown->SetRange(70000);
        shown->SetPos(70000);
        dialog->PostStatusText(L"70000/70000");
    });
    script.Add([&] {
        position = SendMessageW(bar, PBM_GETPOS, 0, 0);
        high = SendMessageW(bar, PBM_GETRANGE, FALSE, 0);
        EXPECT_EQ(SYSTEM::GetWindowTextString(GetDlgItem(dialog->Handle(), IDC_BCV_PROGRESS_STATUS)), L"70000/70000");
        // The close item is grey.
        EXPECT_NE(GetMenuState(GetSystemMenu(dialog->Handle(), FALSE), SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED, 0u);
        SendMessageW(dialog->Handle(), WM_CLOSE, 0, 0);
    });
    script.Start();
    const int result = dialog->DoModal(GetModuleHandleW(nullptr), frame.Frame());
    EXPECT_EQ(result, 1);
    EXPECT_EQ(shown->GetPos(), 70000);
    EXPECT_EQ(position, WINDOW::ProgressImple::kBarRange);
    EXPECT_EQ(high, WINDOW::ProgressImple::kBarRange);
    EXPECT_NE(std::dynamic_pointer_cast<PROGRESS::NullProgress>(dialog->Upper()), nullptr);
    EXPECT_TRUE(dialog->IsCancelled());
}
