// The IP address calculator opened in a harness frame and driven through
// its messages: the pages and their linked lists, typing, display forms,
// the input checks, the name lookups (recorded answers), the questions
// asked only on Enter, the clipboard and the row menu.

#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/FakeClipboard.h"
#include "net/FakeNbtstat.h"
#include "net/FakeResolver.h"
#include "pages/PagesTestSupport.h"
#include "foundation/Clipboard.h"
#include "foundation/StringUtil.h"
#include "foundation/window/EnterKey.h"
#include "foundation/window/WindowUtil.h"
#include "net/IPAddrConverter.h"
#include "net/LocalHostName.h"
#include "net/LookupTimeouts.h"
#include "resources/calc_ids.h"
#include "tools/calc/CalcDlg.h"
#include "window/TestFrame.h"

using PAGES::BoxWatcher;
using PAGES::Click;
using PAGES::SelectCombo;

namespace {

const wchar_t kTitle[] = L"IPアドレス範囲計算";
const wchar_t kAddressError[] = L"IPアドレスには正しいIPアドレス形式を入力してください。";
const wchar_t kHostError[] =
    L"ホストの入力内容に誤りがあります。\n使用できない文字や、文字数(1～63文字)を確認してください。";
const wchar_t kCopied[] = L"計算結果をクリップしました。";

bool g_enterDown = false;
bool FakeEnter() { return g_enterDown; }

class FakeLocalName : public IP::LocalNameSource {
public:
    explicit FakeLocalName(std::wstring name) : name(std::move(name)) {}
    bool HostName(std::wstring& out) override {
        out = name;
        return true;
    }
    std::wstring name;
};

void PutOnClipboard(const std::string& text) {
    std::wstring error;
    ASSERT_EQ(SYSTEM::CopyTextToClipboard(nullptr, text, error), SYSTEM::CLIPBOARD_OK);
}

std::vector<std::wstring> ListLines(HWND list) {
    std::vector<std::wstring> lines;
    const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        std::wstring line(static_cast<size_t>(SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0)), L'\0');
        SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(line.data()));
        lines.push_back(line);
    }
    return lines;
}

std::wstring Text(HWND dialog, int id) { return SYSTEM::GetWindowTextString(GetDlgItem(dialog, id)); }

bool HasFocus(HWND control) {
    HWND focus = GetFocus();
    return focus && (focus == control || IsChild(control, focus));
}

// Characters typed into a control (into the field that takes the focus).
void Type(HWND control, const std::wstring& text) {
    SetFocus(control);
    for (wchar_t c : text) SendMessageW(GetFocus(), WM_CHAR, c, 1);
    PumpMessages(20);
}

std::wstring ComboText(HWND dialog, int id) {
    HWND combo = GetDlgItem(dialog, id);
    const LRESULT index = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    std::wstring text(static_cast<size_t>(SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0)), L'\0');
    SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    return text;
}

// Drives the next popup menu of this thread: presses the keys in it, or
// closes it when there are none. `seen` tells whether one opened.
struct MenuDriver {
    std::vector<WPARAM> keys;
    bool seen = false;
};
MenuDriver* g_menu = nullptr;

void CALLBACK DriveMenu(HWND, UINT, UINT_PTR id, DWORD) {
    HWND menu = FindWindowW(L"#32768", nullptr);
    if (!g_menu || !menu || !IsWindowVisible(menu)) return;
    KillTimer(nullptr, id);
    g_menu->seen = true;
    if (g_menu->keys.empty()) {
        EndMenu();
        return;
    }
    for (WPARAM key : g_menu->keys) {
        PostMessageW(menu, WM_KEYDOWN, key, 1);
        PostMessageW(menu, WM_KEYUP, key, 0xC0000001);
    }
}

// A right click in the list at a client point, with the menu driven.
bool RightClick(HWND list, POINT at, std::vector<WPARAM> keys) {
    MenuDriver driver{std::move(keys), false};
    g_menu = &driver;
    const UINT_PTR timer = SetTimer(nullptr, 0, 40, DriveMenu);
    SendMessageW(list, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(at.x, at.y));
    SendMessageW(list, WM_RBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    PumpMessages(300);
    KillTimer(nullptr, timer);
    g_menu = nullptr;
    return driver.seen;
}

class CalcWindow : public ::testing::Test {
protected:
    void SetUp() override {
        SYSTEM::SetEnterKeyProbe(&FakeEnter);
        g_enterDown = false;
        resolver->forward[{AF_INET, L"calc-pc"}] = {L"127.0.0.5", L"127.0.0.6"};
        resolver->forward[{AF_INET6, L"calc-pc"}] = {L"2001:db8::5"};
        resolver->forward[{AF_INET, L"other-pc"}] = {L"127.0.0.9"};
        resolver->reverse[L"1.0.0.127.in-addr.arpa"] = {0, {L"calc-pc.corp.example"}};
        resolver->reverse[L"22.0.0.127.in-addr.arpa"] = {0, {L"far.corp.example"}};
        _previousName = IP::SetLocalNameSource(localName);
        _previousTimeout = IP::GetReverseLookupTimeout();
        IP::SetReverseLookupTimeout(500);
    }
    void TearDown() override {
        if (IsWindow(calc->GetMdiChildHandle()))
            SendMessageW(frame.Client(), WM_MDIDESTROY, reinterpret_cast<WPARAM>(calc->GetMdiChildHandle()), 0);
        PumpMessages();
        calc.reset();
        IP::SetLocalNameSource(_previousName);
        IP::SetReverseLookupTimeout(_previousTimeout);
        SYSTEM::SetEnterKeyProbe(nullptr);
    }

    void Open() {
        HWND child = calc->RegistMdiChild(GetModuleHandleW(nullptr), frame.Client(), L"IDD_CLC", kTitle, IDD_CALC,
                                          &CalcDlg::StaticDialogProc, 0, false, &frame);
        ASSERT_NE(child, nullptr);
        PumpMessages();
        ASSERT_NE(calc->Page(0), nullptr);
        ASSERT_NE(calc->Page(1), nullptr);
        v4 = calc->Page(0)->Handle();
        v6 = calc->Page(1)->Handle();
    }
    CalcDlg::TabDialog& Page4() { return *calc->Page(0); }
    CalcDlg::TabDialog& Page6() { return *calc->Page(1); }
    // Shows a page as a click on its tab does.
    void ShowPage(int index) {
        PAGES::ClickTab(calc->Tab(), index);
        PumpMessages(20);
    }
    // "計　算" clicked with the mouse after the fields are set.
    void Calculate(CalcDlg::TabDialog& page, const std::wstring& address) {
        page.SetAddressText(address);
        Click(page.Handle(), page.GetControlId(CalcControl::CalcButton));
        PumpMessages(20);
    }

    std::shared_ptr<TESTS::FakeResolver> resolver = std::make_shared<TESTS::FakeResolver>();
    TESTS::ScopedResolver scopedResolver{resolver};
    std::shared_ptr<FakeLocalName> localName = std::make_shared<FakeLocalName>(L"calc-pc");
    // Room for the whole window in the screenshots (the screen less the
    // frame's offset).
    TestFrame frame{GetSystemMetrics(SM_CXSCREEN) - 80, GetSystemMetrics(SM_CYSCREEN) - 44};
    std::unique_ptr<CalcDlg> calc = std::make_unique<CalcDlg>();
    HWND v4 = nullptr, v6 = nullptr;

private:
    std::shared_ptr<IP::LocalNameSource> _previousName;
    unsigned _previousTimeout = 0;
};

}  // namespace

TEST_F(CalcWindow, OpensAtItsDialogSizeWithBothPagesFilledFromTheLocalName) {
    Open();
    HWND child = calc->GetMdiChildHandle();
    EXPECT_EQ(SYSTEM::GetWindowTextString(child), kTitle);
    EXPECT_FALSE(IsZoomed(child));
    RECT client{}, dialog{};
    GetClientRect(child, &client);
    GetWindowRect(calc->GetDialogHandle(), &dialog);
    EXPECT_EQ(client.right, dialog.right - dialog.left);
    EXPECT_EQ(client.bottom, dialog.bottom - dialog.top);

    ASSERT_EQ(SendMessageW(calc->Tab(), TCM_GETITEMCOUNT, 0, 0), 2);
    for (int i = 0; i < 2; ++i) {
        wchar_t text[16] = {};
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = text;
        item.cchTextMax = 16;
        SendMessageW(calc->Tab(), TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        EXPECT_STREQ(text, i == 0 ? L"IPv4" : L"IPv6");
    }
    EXPECT_TRUE(IsWindowVisible(v4));
    EXPECT_FALSE(IsWindowVisible(v6));
    EXPECT_EQ(SendMessageW(calc->GetDialogHandle(), DM_GETDEFID, 0, 0), MAKELONG(IDC_CALC4_CALC, DC_HASDEFID));

    // The local name and its first address of each family.
    EXPECT_EQ(Text(v4, IDC_CALC4_HOST), L"calc-pc");
    EXPECT_EQ(Page4().GetAddressText(), L"127.0.0.5");
    EXPECT_EQ(Text(v6, IDC_CALC6_HOST), L"calc-pc");
    EXPECT_EQ(Text(v6, IDC_CALC6_ADDRESS), L"2001:db8::5");

    // Every linked list offers 1 to the largest prefix, the default chosen.
    struct List {
        HWND page;
        int id;
        LRESULT count;
        const wchar_t* shown;
    } lists[] = {
        {v4, IDC_CALC4_PREFIX, 30, L"24"},
        {v4, IDC_CALC4_MASK, 30, L"255.255.255.  0"},
        {v4, IDC_CALC4_MASK_BITS, 30, L"11111111 11111111 11111111 00000000"},
        {v6, IDC_CALC6_PREFIX, 128, L"64"},
        {v6, IDC_CALC6_MASK, 128, L"ffff:ffff:ffff:ffff:0000:0000:0000:0000"},
    };
    for (const auto& l : lists) {
        EXPECT_EQ(SendDlgItemMessageW(l.page, l.id, CB_GETCOUNT, 0, 0), l.count) << l.id;
        EXPECT_EQ(SendDlgItemMessageW(l.page, l.id, CB_GETCURSEL, 0, 0), l.page == v4 ? 23 : 63) << l.id;
        EXPECT_EQ(ComboText(l.page, l.id), l.shown);
    }
    EXPECT_EQ(IsDlgButtonChecked(v4, IDC_CALC4_FORMAT_ADDRESS), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(v6, IDC_CALC6_FORMAT_ADDRESS), BST_CHECKED);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(v4, IDC_CALC4_CLIP_ALL)));
    EXPECT_EQ(SendDlgItemMessageW(v4, IDC_CALC4_RESULT, LB_GETCOUNT, 0, 0), 0);

    // The IPv6 tab shows its page and makes its "計　算" the default;
    // each page keeps its fields and results.
    Calculate(Page4(), L"192.168.1.10");
    ShowPage(1);
    EXPECT_FALSE(IsWindowVisible(v4));
    EXPECT_TRUE(IsWindowVisible(v6));
    EXPECT_EQ(SendMessageW(calc->GetDialogHandle(), DM_GETDEFID, 0, 0), MAKELONG(IDC_CALC6_CALC, DC_HASDEFID));
    ShowPage(0);
    EXPECT_TRUE(IsWindowVisible(v4));
    EXPECT_EQ(Page4().Rows().size(), 9u);
    EXPECT_EQ(Page4().GetAddressText(), L"192.168.1.10");
}

TEST_F(CalcWindow, ALocalNameThatFailsTheCheckIsReportedOncePerPage) {
    localName->name = L"bad name!";
    BoxWatcher boxes;
    Open();
    ASSERT_EQ(boxes.boxes.size(), 2u);
    for (const auto& box : boxes.boxes) {
        EXPECT_EQ(box.text, kHostError);
        EXPECT_EQ(box.icon, static_cast<UINT>(MB_ICONERROR));
        EXPECT_EQ(box.caption, kTitle);
    }
    EXPECT_EQ(Page4().GetAddressText(), L"");
    EXPECT_EQ(Text(v6, IDC_CALC6_ADDRESS), L"");
}

TEST_F(CalcWindow, PrefixListsMoveTogetherAndClearTheResults) {
    Open();
    Calculate(Page4(), L"192.168.1.10");
    ASSERT_EQ(Page4().Rows().size(), 9u);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(v4, IDC_CALC4_CLIP_ALL)));
    SelectCombo(v4, IDC_CALC4_MASK, 15);
    EXPECT_EQ(ComboText(v4, IDC_CALC4_PREFIX), L"16");
    EXPECT_EQ(ComboText(v4, IDC_CALC4_MASK), L"255.255.  0.  0");
    EXPECT_EQ(ComboText(v4, IDC_CALC4_MASK_BITS), L"11111111 11111111 00000000 00000000");
    EXPECT_TRUE(Page4().Rows().empty());
    EXPECT_EQ(SendDlgItemMessageW(v4, IDC_CALC4_RESULT, LB_GETCOUNT, 0, 0), 0);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(v4, IDC_CALC4_CLIP_ALL)));
    // The next calculation takes the new prefix.
    Calculate(Page4(), L"192.168.1.10");
    EXPECT_EQ(Page4().Rows()[7].display, L"65534");

    ShowPage(1);
    SelectCombo(v6, IDC_CALC6_PREFIX, 47);
    EXPECT_EQ(ComboText(v6, IDC_CALC6_MASK), L"ffff:ffff:ffff:0000:0000:0000:0000:0000");
    Calculate(Page6(), L"2001:db8::1");
    EXPECT_EQ(Page6().Rows()[4].copy, L"1208925819614629174706176");
}

TEST_F(CalcWindow, TypingInOneFieldEmptiesTheOtherAndTheResults) {
    Open();
    for (CalcDlg::TabDialog* page : {&Page4(), &Page6()}) {
        ShowPage(page == &Page4() ? 0 : 1);
        HWND dialog = page->Handle();
        HWND host = GetDlgItem(dialog, page->GetControlId(CalcControl::HostName));
        HWND address = GetDlgItem(dialog, page->GetControlId(CalcControl::Address));
        const std::wstring text = page == &Page4() ? L"10.1.2.3" : L"2001:db8::7";

        Calculate(*page, text);
        ASSERT_FALSE(page->Rows().empty());
        Type(host, L"x");
        EXPECT_EQ(page->GetAddressText(), L"");
        EXPECT_TRUE(page->Rows().empty());
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, page->GetControlId(CalcControl::ClipAllButton))));

        Calculate(*page, text);
        ASSERT_FALSE(page->Rows().empty());
        EXPECT_FALSE(SYSTEM::GetWindowTextString(host).empty());  // set by the program: kept
        Type(address, L"1");
        EXPECT_EQ(SYSTEM::GetWindowTextString(host), L"");
        EXPECT_TRUE(page->Rows().empty());
    }
}

TEST_F(CalcWindow, AFormatSwitchWithResultsRewritesEveryAddressRow) {
    Open();
    HWND list = GetDlgItem(v4, IDC_CALC4_RESULT);
    // Without results the choice waits for the next calculation.
    Click(v4, IDC_CALC4_FORMAT_BINARY);
    EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 0);
    Click(v4, IDC_CALC4_FORMAT_ADDRESS);
    Calculate(Page4(), L"192.168.1.10");
    auto lines = ListLines(list);
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0], L"IPアドレス\t192.168.  1. 10");
    EXPECT_EQ(lines[5], L"ブロードキャストアドレス\t192.168.  1.255");
    EXPECT_EQ(lines[6], L"逆引き表記\t10.1.168.192.in-addr.arpa");

    Click(v4, IDC_CALC4_FORMAT_HEX);
    EXPECT_EQ(Page4().DisplayFormat(), CALC_FORMAT_HEX);
    lines = ListLines(list);
    ASSERT_EQ(lines.size(), 9u);
    const std::vector<std::wstring> hex = {L"IPアドレス\tc0a8010a",          L"サブネットマスク\tffffff00",
                                           L"ネットワークアドレス\tc0a80100", L"ホストアドレス 開始\tc0a80101",
                                           L"ホストアドレス 終了\tc0a801fe",  L"ブロードキャストアドレス\tc0a801ff",
                                           L"逆引き表記\t10.1.168.192.in-addr.arpa", L"ホストアドレス数\t254",
                                           L"アドレスクラス\tC"};
    EXPECT_EQ(lines, hex);
    Click(v4, IDC_CALC4_FORMAT_REVERSE);
    EXPECT_EQ(ListLines(list)[0], L"IPアドレス\t167880896");
    // An address row of the page takes the form chosen.
    Page4().AddAddressRow(L"追加", IP::IPAddr(L"10.0.0.1", IP::PAD_NONE).GetSockaddr());
    EXPECT_EQ(ListLines(list).back(), L"追加\t16777226");
    EXPECT_EQ(Page4().Rows().back().copy, L"16777226");

    ShowPage(1);
    HWND list6 = GetDlgItem(v6, IDC_CALC6_RESULT);
    Calculate(Page6(), L"2001:db8::1");
    Click(v6, IDC_CALC6_FORMAT_DECIMAL);
    lines = ListLines(list6);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], L"IPアドレス\t42,540,766,411,282,592,856,903,984,951,653,826,561");
    EXPECT_EQ(lines[2], L"省略表記\t2001:db8::1");
    EXPECT_EQ(lines[4], L"アドレス数\t18,446,744,073,709,551,616");
}

TEST_F(CalcWindow, AnAddressOfTheWrongFamilyOrNoneIsRefusedWithTheFocusOnIt) {
    Open();
    struct Case {
        int page;
        const wchar_t* address;
        bool reverse;  // "▲" instead of "計　算"
    } cases[] = {{1, L"192.168.1.1", false}, {1, L"::", false},        {0, L"0.0.0.0", false},
                 {0, L"", false},            {1, L"not an address", true}, {0, L"", true}};
    for (const auto& c : cases) {
        ShowPage(c.page);
        CalcDlg::TabDialog& page = c.page == 0 ? Page4() : Page6();
        page.SetAddressText(c.address);
        SetFocus(GetDlgItem(page.Handle(), page.GetControlId(CalcControl::HostName)));
        const std::wstring hostBefore = Text(page.Handle(), page.GetControlId(CalcControl::HostName));
        g_enterDown = true;  // the check comes before the question
        BoxWatcher boxes;
        Click(page.Handle(), page.GetControlId(c.reverse ? CalcControl::ToHostButton : CalcControl::CalcButton));
        PumpMessages(50);
        g_enterDown = false;
        ASSERT_EQ(boxes.boxes.size(), 1u) << STRING::ToUtf8(c.address);
        EXPECT_EQ(boxes.boxes[0].text, kAddressError);
        EXPECT_EQ(boxes.boxes[0].icon, static_cast<UINT>(MB_ICONERROR));
        EXPECT_EQ(boxes.boxes[0].caption, kTitle);
        EXPECT_TRUE(HasFocus(GetDlgItem(page.Handle(), page.GetControlId(CalcControl::Address))));
        EXPECT_TRUE(page.Rows().empty());
        EXPECT_EQ(Text(page.Handle(), page.GetControlId(CalcControl::HostName)), hostBefore);
    }
}

TEST_F(CalcWindow, LookupsFillTheFieldsFromRecordedAnswers) {
    TESTS::FakeNbtstat nbtstat;
    Open();
    HWND host = GetDlgItem(v4, IDC_CALC4_HOST);
    BoxWatcher boxes;
    // "▼": a known name gives its first address, an unknown one empties
    // the address without a message.
    SetWindowTextW(host, L"other-pc");
    Click(v4, IDC_CALC4_TO_ADDRESS);
    EXPECT_EQ(Page4().GetAddressText(), L"127.0.0.9");
    SetWindowTextW(host, L"nobody-here");
    Click(v4, IDC_CALC4_TO_ADDRESS);
    EXPECT_EQ(Page4().GetAddressText(), L"");
    ShowPage(1);
    SetWindowTextW(GetDlgItem(v6, IDC_CALC6_HOST), L"other-pc");  // no IPv6 address
    SetWindowTextW(GetDlgItem(v6, IDC_CALC6_ADDRESS), L"2001:db8::9");
    Click(v6, IDC_CALC6_TO_ADDRESS);
    EXPECT_EQ(Text(v6, IDC_CALC6_ADDRESS), L"");
    PumpMessages(50);
    EXPECT_TRUE(boxes.boxes.empty());

    // "▲": the primary name, cut at its first "." for this machine's own
    // address; a failed lookup keeps the name.
    ShowPage(0);
    Page4().SetAddressText(L"127.0.0.1");
    Click(v4, IDC_CALC4_TO_HOST);
    EXPECT_EQ(Text(v4, IDC_CALC4_HOST), L"calc-pc");
    Page4().SetAddressText(L"127.0.0.22");
    Click(v4, IDC_CALC4_TO_HOST);
    EXPECT_EQ(Text(v4, IDC_CALC4_HOST), L"far.corp.example");
    Page4().SetAddressText(L"127.0.0.23");
    Click(v4, IDC_CALC4_TO_HOST);
    EXPECT_EQ(Text(v4, IDC_CALC4_HOST), L"far.corp.example");
    PumpMessages(50);
    EXPECT_TRUE(boxes.boxes.empty());

    // A name that fails the check.
    SetWindowTextW(host, L"bad name!");
    Click(v4, IDC_CALC4_TO_ADDRESS);
    PumpMessages(50);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, kHostError);
    EXPECT_TRUE(HasFocus(host));
}

TEST_F(CalcWindow, QuestionsComeOnlyWithEnterAndEscapeClosesWithout) {
    Open();
    Page4().SetAddressText(L"192.168.1.10");
    {
        // A click acts at once.
        BoxWatcher boxes;
        Click(v4, IDC_CALC4_CALC);
        PumpMessages(50);
        EXPECT_TRUE(boxes.boxes.empty());
        EXPECT_EQ(Page4().Rows().size(), 9u);
    }
    Page4().ClearResults();
    g_enterDown = true;
    {
        BoxWatcher boxes;
        boxes.Queue(IDNO);
        Click(v4, IDC_CALC4_CALC);
        PumpMessages(50);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, L"IPアドレス範囲計算を行います。\nよろしいですか？");
        EXPECT_EQ(boxes.boxes[0].icon, static_cast<UINT>(MB_ICONQUESTION));
        EXPECT_EQ(boxes.boxes[0].caption, kTitle);
        EXPECT_TRUE(Page4().Rows().empty());
        boxes.Queue(IDYES);
        Click(v4, IDC_CALC4_CALC);
        PumpMessages(50);
        EXPECT_EQ(Page4().Rows().size(), 9u);

        // No to the copy question copies nothing.
        PutOnClipboard("before");
        boxes.Queue(IDNO);
        Click(v4, IDC_CALC4_CLIP_ALL);
        PumpMessages(50);
        ASSERT_EQ(boxes.boxes.size(), 3u);
        EXPECT_EQ(boxes.boxes[2].text, L"計算結果全体をクリップします。\nよろしいですか？");
        EXPECT_EQ(TESTS::ClipboardText(), "before");

        // "閉じる" on Enter asks; No keeps the window.
        boxes.Queue(IDNO);
        Click(calc->GetDialogHandle(), IDC_CALC_CLOSE);
        PumpMessages(50);
        ASSERT_EQ(boxes.boxes.size(), 4u);
        EXPECT_EQ(boxes.boxes[3].text, L"IPアドレス範囲計算を終了します。\nよろしいですか？");
        EXPECT_TRUE(IsWindow(calc->GetMdiChildHandle()));
    }
    g_enterDown = false;
    // Escape reaches the child window as IDCANCEL without a control.
    BoxWatcher boxes;
    HWND child = calc->GetMdiChildHandle();
    SendMessageW(child, WM_COMMAND, IDCANCEL, 0);
    PumpMessages(50);
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_FALSE(IsWindow(child));
    EXPECT_EQ(calc->Page(0), nullptr);

    // Opened again: fresh pages.
    Open();
    EXPECT_TRUE(Page4().Rows().empty());
    EXPECT_EQ(Page4().DisplayFormat(), CALC_FORMAT_ADDRESS);
    EXPECT_EQ(Page4().GetAddressText(), L"127.0.0.5");
}

TEST_F(CalcWindow, ClipboardTakesAllRowsOrOneRowFromTheMenu) {
    Open();
    Calculate(Page4(), L"192.168.1.10");
    BoxWatcher boxes;
    PutOnClipboard("before");
    Click(v4, IDC_CALC4_CLIP_ALL);
    PumpMessages(50);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, kCopied);
    EXPECT_EQ(boxes.boxes[0].icon, 0u);
    const std::wstring all =
        L"IPアドレス\t192.168.1.10\r\nサブネットマスク\t255.255.255.0\r\nネットワークアドレス\t192.168.1.0\r\n"
        L"ホストアドレス 開始\t192.168.1.1\r\nホストアドレス 終了\t192.168.1.254\r\n"
        L"ブロードキャストアドレス\t192.168.1.255\r\n逆引き表記\t10.1.168.192.in-addr.arpa\r\n"
        L"ホストアドレス数\t254\r\nアドレスクラス\tC\r\n";
    EXPECT_EQ(TESTS::ClipboardText(), STRING::WideToMultiByte(all, 932));

    // The row menu: a right click below the last row takes the last row.
    ShowPage(1);
    Calculate(Page6(), L"2001:db8::1");
    HWND list = GetDlgItem(v6, IDC_CALC6_RESULT);
    RECT client{};
    GetClientRect(list, &client);
    ASSERT_TRUE(RightClick(list, POINT{20, client.bottom - 4}, {VK_DOWN, VK_RETURN}));
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 5);
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[1].text, kCopied);
    EXPECT_EQ(TESTS::ClipboardText(), STRING::WideToMultiByte(L"アドレスタイプ\tグローバルユニキャストアドレス", 932));
    // The value alone of the row under the pointer.
    RECT row{};
    SendMessageW(list, LB_GETITEMRECT, 4, reinterpret_cast<LPARAM>(&row));
    ASSERT_TRUE(RightClick(list, CentreOf(row), {VK_DOWN, VK_DOWN, VK_RETURN}));
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 4);
    EXPECT_EQ(TESTS::ClipboardText(), "18446744073709551616");

    // An empty list opens no menu.
    Page6().ClearResults();
    EXPECT_FALSE(RightClick(list, POINT{20, 10}, {}));
    EXPECT_EQ(boxes.boxes.size(), 3u);
}

TEST_F(CalcWindow, AFailingClipboardIsReportedAndNeverAsCopied) {
    Open();
    Calculate(Page4(), L"192.168.1.10");
    for (int step = 0; step < 3; ++step) {
        PutOnClipboard("before");
        auto failing = std::make_shared<TESTS::FakeClipboard>(step);
        BoxWatcher boxes;
        {
            TESTS::ScopedClipboard scoped(failing);
            Click(v4, IDC_CALC4_CLIP_ALL);
            PumpMessages(50);
        }
        ASSERT_EQ(boxes.boxes.size(), 1u) << step;
        EXPECT_EQ(boxes.boxes[0].text, L"クリップボードへのコピーに失敗しました。");
        EXPECT_EQ(boxes.boxes[0].icon, static_cast<UINT>(MB_ICONERROR));
        // An opened clipboard is closed again.
        EXPECT_EQ(failing->closes, step == 0 ? 0 : 1);
        // Nothing of the rows arrived (a refused block leaves the emptied
        // clipboard).
        EXPECT_EQ(TESTS::ClipboardText(), step == 2 ? "<none>" : "before");
    }
}

TEST_F(CalcWindow, ScreenshotsOfBothPagesWithResults) {
    Open();
    Calculate(Page4(), L"192.168.1.10");
    Click(v4, IDC_CALC4_FORMAT_BINARY);
    RedrawWindow(nullptr, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    PumpMessages(100);
    EXPECT_FALSE(SaveScreenshot(L"calc_ipv4.png").empty());
    ShowPage(1);
    Calculate(Page6(), L"2001:db8::1");
    RedrawWindow(nullptr, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    PumpMessages(100);
    EXPECT_FALSE(SaveScreenshot(L"calc_ipv6.png").empty());
}
