// The capture settings window in a test frame, driven through its
// messages: the mode combos, the protocol list, registering, changing and
// deleting conditions with every message they give, and section "Packet"
// as the window reads and writes it.

#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TestFrame.h"
#include "capture/FilterPart.h"
#include "capture/PacketCaptureSettings.h"
#include "capture/PacketConfDlg.h"
#include "capture/PacketProtocolList.h"
#include "foundation/StringUtil.h"
#include "foundation/window/EnterKey.h"
#include "foundation/window/WindowUtil.h"
#include "pages/PagesTestSupport.h"
#include "resources/capture_settings_ids.h"
#include "settings/IniFile.h"
#include "settings/ProfileIo.h"

using PAGES::BoxWatcher;
using PAGES::TempSettings;

namespace {

const char kFresh[] = "[Corvale]\r\n";

// The window opened in a frame over a settings file of its own; closed
// (and so saved) by the close box when the test has not closed it.
class ConfWindow {
public:
    explicit ConfWindow(TestFrame& frame) {
        child = conf().Open(frame.Client(), &frame);
        PumpMessages(80);
        dialog = conf().GetDialogHandle();
    }
    ~ConfWindow() { Close(); }

    static PacketConfDlg& conf() { return PacketConfDlg::GetInstance(); }
    FilterPart& part() { return *conf().Filter(); }
    bool IsOpen() const { return child && IsWindow(child); }
    void Close() {
        if (IsOpen()) SendMessageW(child, WM_CLOSE, 0, 0);
        PumpMessages(30);
    }

    HWND Item(int id) const { return GetDlgItem(dialog, id); }
    std::wstring Text(int id) const { return SYSTEM::GetWindowTextString(Item(id)); }
    int Selection(int id) const { return static_cast<int>(SendMessageW(Item(id), CB_GETCURSEL, 0, 0)); }
    bool Checked(int id) const { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
    std::vector<std::wstring> ComboTexts(int id) const {
        std::vector<std::wstring> texts;
        const int count = static_cast<int>(SendMessageW(Item(id), CB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            wchar_t buffer[256] = {};
            SendMessageW(Item(id), CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buffer));
            texts.push_back(buffer);
        }
        return texts;
    }

    void SelectIp(int ip) { PAGES::SelectCombo(dialog, IDC_PCS_IP, ip); }
    void SelectMethod(int method) { PAGES::SelectCombo(dialog, IDC_PCS_METHOD, method); }

    // Fills the inputs as a user would and clicks the register button.
    void Regist(int item, int action, const std::wstring& value) {
        HWND combo = Item(IDC_PCS_ITEM);
        const int count = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i)
            if (static_cast<int>(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)) == item)
                PAGES::SelectCombo(dialog, IDC_PCS_ITEM, i);
        CheckRadioButton(dialog, IDC_PCS_INCLUDE, IDC_PCS_EXCLUDE, action == 0 ? IDC_PCS_INCLUDE : IDC_PCS_EXCLUDE);
        PAGES::SetText(dialog, IDC_PCS_VALUE, value);
        PAGES::Click(dialog, IDC_PCS_REGIST);
        PumpMessages(10);
    }

    // The condition rows as "action|item|value".
    std::vector<std::wstring> Rows() const {
        std::vector<std::wstring> rows;
        HWND list = Item(IDC_PCS_CONDITIONS);
        const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < count; ++i)
            rows.push_back(ListItemText(list, i, 1) + L"|" + ListItemText(list, i, 2) + L"|" + ListItemText(list, i, 3));
        return rows;
    }
    void CheckRow(int row, bool on) {
        LVITEMW item{};
        item.state = INDEXTOSTATEIMAGEMASK(on ? 2 : 1);
        item.stateMask = LVIS_STATEIMAGEMASK;
        SendMessageW(Item(IDC_PCS_CONDITIONS), LVM_SETITEMSTATE, static_cast<WPARAM>(row),
                     reinterpret_cast<LPARAM>(&item));
        PumpMessages(10);
    }
    std::vector<std::wstring> Protocols() const {
        std::vector<std::wstring> names;
        HWND list = Item(IDC_PCS_PROTOCOLS);
        const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) names.push_back(ListItemText(list, i, 0));
        return names;
    }
    int CheckedProtocols() const {
        HWND list = Item(IDC_PCS_PROTOCOLS);
        int checked = 0;
        const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < count; ++i)
            if ((SendMessageW(list, LVM_GETITEMSTATE, static_cast<WPARAM>(i), LVIS_STATEIMAGEMASK) >> 12) == 2) ++checked;
        return checked;
    }
    void CheckProtocolRow(int row, bool on) {
        LVITEMW item{};
        item.state = INDEXTOSTATEIMAGEMASK(on ? 2 : 1);
        item.stateMask = LVIS_STATEIMAGEMASK;
        SendMessageW(Item(IDC_PCS_PROTOCOLS), LVM_SETITEMSTATE, static_cast<WPARAM>(row),
                     reinterpret_cast<LPARAM>(&item));
        PumpMessages(10);
    }

    HWND child = nullptr;
    HWND dialog = nullptr;
};

// The key=value lines of section "Packet".
std::vector<std::wstring> PacketLines(const std::wstring& path) {
    auto lines = PROFILE::ReadSectionLines(path, L"Packet");
    std::sort(lines.begin(), lines.end());
    return lines;
}

}  // namespace

TEST(PacketConfDlg, OpensOnceAsIPv4WithEveryProtocolOnAFreshFile) {
    TempSettings ini(kFresh);
    TestFrame frame;
    BoxWatcher boxes;
    ConfWindow window(frame);
    ASSERT_TRUE(window.IsOpen());
    EXPECT_EQ(SYSTEM::GetWindowTextString(window.child), L"キャプチャ設定");
    // A second opening activates the open window.
    EXPECT_EQ(ConfWindow::conf().Open(frame.Client(), &frame), window.child);

    EXPECT_EQ(window.ComboTexts(IDC_PCS_IP), (std::vector<std::wstring>{L"IPv4", L"IPv6"}));
    EXPECT_EQ(window.ComboTexts(IDC_PCS_METHOD),
              (std::vector<std::wstring>{L"Windows Socket API", L"NDIS Capture LightWeight Fileter"}));
    EXPECT_EQ(window.Selection(IDC_PCS_IP), 0);
    EXPECT_FALSE(IsWindowVisible(window.Item(IDC_PCS_METHOD)));
    EXPECT_FALSE(IsWindowVisible(window.Item(IDC_PCS_METHOD_LABEL)));

    const std::vector<std::wstring> sorted = {
        L"AH",     L"CBT",  L"DSTOPTS", L"EGP",  L"ESP",  L"FRAGMENT", L"GGP",     L"HMP",    L"HOPOPT",  L"ICMP",
        L"ICMPv6", L"IGMP", L"IGP",     L"IPv4", L"IPv6", L"L2TP",     L"ND",      L"NONE",   L"PGM",     L"PIM",
        L"PUP",    L"RDP",  L"ROUTING", L"RVD",  L"SCTP", L"ST",       L"TCP",     L"UDP",    L"WB_MON",  L"XNS_IDP",
        L"その他"};
    EXPECT_EQ(window.Protocols(), sorted);
    EXPECT_EQ(window.CheckedProtocols(), 31);
    EXPECT_TRUE(window.Checked(IDC_PCS_ALL_PROTOCOLS));

    EXPECT_TRUE(window.Rows().empty());
    EXPECT_FALSE(IsWindowEnabled(window.Item(IDC_PCS_ALL_CONDITIONS)));
    EXPECT_FALSE(IsWindowEnabled(window.Item(IDC_PCS_DELETE)));
    EXPECT_EQ(window.Text(IDC_PCS_REGIST), L"登　録");
    EXPECT_TRUE(window.Checked(IDC_PCS_INCLUDE));
    EXPECT_EQ(window.ComboTexts(IDC_PCS_ITEM), (std::vector<std::wstring>{L"送信元アドレス", L"送信先アドレス",
                                                                          L"送信元ポート", L"送信先ポート",
                                                                          L"パケット長"}));
    EXPECT_EQ(window.Text(IDC_PCS_HINT), L"プレフィックス、[開始値-終了値]で連続する値を指定することができます");
    window.Regist(2, 0, L"");  // picks the item; the empty value is refused
    EXPECT_EQ(boxes.LastText(), L"送信元ポートが未入力です。");
    EXPECT_EQ(window.Text(IDC_PCS_HINT), L"[開始値-終了値]で連続する値を指定することができます");

    // A tool window of its dialog's size, not one that fills the frame.
    RECT child{}, client{};
    GetWindowRect(window.child, &child);
    GetClientRect(frame.Client(), &client);
    EXPECT_FALSE(IsZoomed(window.child));
    EXPECT_LT(child.right - child.left, client.right - 10);
}

TEST(PacketConfDlg, RefusedValuesGiveTheirMessages) {
    TempSettings ini(kFresh);
    TestFrame frame(1100, 800);
    ConfWindow window(frame);
    ASSERT_TRUE(window.IsOpen());
    struct Case {
        int ip;
        int item;
        const wchar_t* value;
        const wchar_t* message;
    };
    const Case cases[] = {
        {0, 0, L"", L"送信元アドレスが未入力です。"},
        {0, 3, L"", L"送信先ポートが未入力です。"},
        {0, 0, L"192.168.1", L"送信元アドレスには正しいIPアドレス形式で入力してください。"},
        {0, 1, L"10.0.0.9-10.0.0.1", L"終了アドレスは開始アドレスより後の値を入力してください"},
        {0, 0, L"10.0.0.0/33", L"プレフィックス長は1～32の範囲内で入力してください。"},
        {0, 2, L"65536", L"送信元ポートには0から65535の数値を入力してください。"},
        {0, 3, L"80,443", L"送信先ポートには0から65535の数値を入力してください。"},
        {0, 3, L"90-80", L"終了値は開始値より大きい値を入力してください"},
        {0, 4, L"0", L"パケット長には1から65535の数値を入力してください。"},
        {0, 4, L"1500-100", L"終了値は開始値より大きい値を入力してください"},
        {0, 4, L"1-65535", nullptr},  // accepted
        {0, 4, L"1-65535", L"同一条件が存在します。"},
        {1, 1, L"fe80::1,fe80::2", L"送信先アドレスには正しいIPアドレス形式で入力してください。"},
        {1, 0, L"2001:db8::/129", L"プレフィックス長は1～128の範囲内で入力してください。"},
    };
    for (const auto& c : cases) {
        if (window.Selection(IDC_PCS_IP) != c.ip) {
            window.SelectIp(c.ip);
            window.SelectMethod(1);
        }
        BoxWatcher boxes;
        const auto before = window.Rows();
        window.Regist(c.item, 0, c.value);
        if (!c.message) {
            EXPECT_TRUE(boxes.boxes.empty()) << c.value;
            EXPECT_EQ(window.Rows().size(), before.size() + 1) << c.value;
            continue;
        }
        ASSERT_EQ(boxes.boxes.size(), 1u) << c.value;
        EXPECT_EQ(boxes.boxes[0].text, c.message) << c.value;
        EXPECT_EQ(boxes.boxes[0].icon, static_cast<UINT>(MB_ICONERROR)) << c.value;
        EXPECT_EQ(boxes.boxes[0].caption, L"キャプチャ設定");
        EXPECT_EQ(window.Rows(), before) << c.value;
        EXPECT_EQ(window.Text(IDC_PCS_VALUE), c.value) << "the typed value stays";
    }
}

TEST(PacketConfDlg, TenConditionsPerItemDuplicatesAndNothingToCapture) {
    TempSettings ini(kFresh);
    TestFrame frame(1100, 800);
    ConfWindow window(frame);
    ASSERT_TRUE(window.IsOpen());
    BoxWatcher boxes;
    for (int port = 1; port <= 10; ++port) window.Regist(2, 0, std::to_wstring(port));
    ASSERT_EQ(window.Rows().size(), 10u);
    EXPECT_TRUE(boxes.boxes.empty());
    window.Regist(2, 0, L"11");
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.LastText(), L"設定可能な送信元ポートの条件は最大10件です。");
    EXPECT_EQ(window.Rows().size(), 10u);

    // Changing one of ten is allowed: check it, edit, register.
    window.CheckRow(0, true);
    EXPECT_EQ(window.Text(IDC_PCS_REGIST), L"更　新");
    EXPECT_EQ(window.Text(IDC_PCS_VALUE), L"1");
    EXPECT_TRUE(IsWindowEnabled(window.Item(IDC_PCS_DELETE)));
    window.CheckRow(1, true);
    EXPECT_FALSE(IsWindowEnabled(window.Item(IDC_PCS_REGIST)));
    window.CheckRow(1, false);
    EXPECT_TRUE(IsWindowEnabled(window.Item(IDC_PCS_REGIST)));
    PAGES::SetText(window.dialog, IDC_PCS_VALUE, L"100-200");
    PAGES::Click(window.dialog, IDC_PCS_REGIST);
    EXPECT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(window.Rows().front(), L"対象|送信元ポート|100-200");
    EXPECT_EQ(window.Text(IDC_PCS_REGIST), L"登　録");
    EXPECT_TRUE(window.part().GetConditions(0).front().text == L"100-200");

    // Changing a row into a copy of another is a duplicate; into itself is not.
    window.CheckRow(1, true);
    PAGES::SetText(window.dialog, IDC_PCS_VALUE, L"3-3");
    PAGES::Click(window.dialog, IDC_PCS_REGIST);
    EXPECT_EQ(boxes.LastText(), L"同一条件が存在します。");
    PAGES::SetText(window.dialog, IDC_PCS_VALUE, L"2");
    PAGES::Click(window.dialog, IDC_PCS_REGIST);
    EXPECT_EQ(boxes.boxes.size(), 2u);

    // The same value with the other action is no duplicate.
    window.Regist(3, 0, L"80");
    window.Regist(3, 0, L"81");
    window.Regist(3, 1, L"80");
    EXPECT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(window.Rows().back(), L"除外|送信先ポート|80");
    // ... but leaving nothing to capture is refused, by a registration and by
    // a deletion.
    window.Regist(3, 1, L"81");
    EXPECT_EQ(boxes.LastText(), L"キャプチャ可能な条件がありません。");
    const auto rows = window.Rows();
    window.CheckRow(11, true);  // include 81
    PAGES::Click(window.dialog, IDC_PCS_DELETE);
    EXPECT_EQ(boxes.LastText(), L"キャプチャ可能な条件がありません。");
    EXPECT_EQ(boxes.boxes.size(), 4u);
    EXPECT_EQ(window.Rows(), rows);

    // Deleting checked rows (all of one item), asked only with Enter down.
    window.CheckRow(11, false);
    PAGES::Click(window.dialog, IDC_PCS_ALL_CONDITIONS);
    EXPECT_FALSE(IsWindowEnabled(window.Item(IDC_PCS_REGIST)));
    for (int row = 10; row < 13; ++row) window.CheckRow(row, false);
    EXPECT_FALSE(window.Checked(IDC_PCS_ALL_CONDITIONS));
    {
        SYSTEM::ScopedSlot<SYSTEM::EnterKeySlot> enter([] { return true; });
        boxes.Queue(IDNO);
        PAGES::Click(window.dialog, IDC_PCS_DELETE);
        EXPECT_EQ(boxes.LastText(), L"選択した条件を削除します。よろしいですか？");
        EXPECT_EQ(window.Rows().size(), 13u);
    }
    PAGES::Click(window.dialog, IDC_PCS_DELETE);
    EXPECT_EQ(boxes.boxes.size(), 5u);
    EXPECT_EQ(window.Rows(), (std::vector<std::wstring>{L"対象|送信先ポート|80", L"対象|送信先ポート|81",
                                                        L"除外|送信先ポート|80"}));
    EXPECT_EQ(window.Text(IDC_PCS_REGIST), L"登　録");
    EXPECT_FALSE(IsWindowEnabled(window.Item(IDC_PCS_DELETE)));
}

TEST(PacketConfDlg, IPv6ThroughRawSocketsFiltersByLengthOnly) {
    TempSettings ini(kFresh);
    TestFrame frame(1100, 800);
    ConfWindow window(frame);
    ASSERT_TRUE(window.IsOpen());
    window.SelectIp(1);
    EXPECT_TRUE(IsWindowVisible(window.Item(IDC_PCS_METHOD)));
    EXPECT_TRUE(IsWindowVisible(window.Item(IDC_PCS_METHOD_LABEL)));
    EXPECT_EQ(window.Selection(IDC_PCS_METHOD), 0);
    EXPECT_EQ(window.ComboTexts(IDC_PCS_ITEM), (std::vector<std::wstring>{L"パケット長"}));
    EXPECT_FALSE(IsWindowEnabled(window.Item(IDC_PCS_PROTOCOLS)));
    EXPECT_FALSE(IsWindowEnabled(window.Item(IDC_PCS_ALL_PROTOCOLS)));
    EXPECT_EQ(window.Text(IDC_PCS_HINT), L"[開始値-終了値]で連続する値を指定することができます");
    window.Regist(4, 0, L"60-1500");
    EXPECT_EQ(window.Rows(), (std::vector<std::wstring>{L"対象|パケット長|60-1500"}));

    window.SelectMethod(1);
    EXPECT_EQ(window.ComboTexts(IDC_PCS_ITEM).size(), 5u);
    EXPECT_TRUE(IsWindowEnabled(window.Item(IDC_PCS_PROTOCOLS)));
    EXPECT_TRUE(window.Rows().empty()) << "each mode has its own conditions";
    window.SelectIp(0);
    EXPECT_FALSE(IsWindowVisible(window.Item(IDC_PCS_METHOD)));
    // The method is remembered for the next switch to IPv6.
    window.SelectIp(1);
    EXPECT_EQ(window.Selection(IDC_PCS_METHOD), 1);
    EXPECT_EQ(window.ComboTexts(IDC_PCS_ITEM).size(), 5u);
    window.SelectMethod(0);
    EXPECT_EQ(window.Rows(), (std::vector<std::wstring>{L"対象|パケット長|60-1500"}));
    EXPECT_EQ(window.ComboTexts(IDC_PCS_ITEM), (std::vector<std::wstring>{L"パケット長"}));
}

TEST(PacketConfDlg, AVersionWithoutProtocolsCannotBeLeftOrClosed) {
    TempSettings ini(kFresh);
    TestFrame frame(1100, 800);
    ConfWindow window(frame);
    ASSERT_TRUE(window.IsOpen());
    BoxWatcher boxes;
    PAGES::Click(window.dialog, IDC_PCS_ALL_PROTOCOLS);  // all off
    EXPECT_EQ(window.CheckedProtocols(), 0);
    window.SelectIp(1);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.LastText(), L"プロトコルが未選択です。");
    EXPECT_EQ(boxes.boxes[0].icon, static_cast<UINT>(MB_ICONERROR));
    EXPECT_EQ(window.Selection(IDC_PCS_IP), 0);
    EXPECT_EQ(window.part().ipVersion, 0);
    // Neither the close button nor the close box closes it.
    PAGES::Click(window.dialog, IDC_PCS_CLOSE);
    SendMessageW(window.child, WM_CLOSE, 0, 0);
    EXPECT_EQ(boxes.boxes.size(), 3u);
    EXPECT_TRUE(window.IsOpen());

    window.CheckProtocolRow(26, true);  // TCP
    EXPECT_EQ(window.part().GetProtocols(0), (std::vector<std::wstring>{L"TCP"}));
    EXPECT_FALSE(window.Checked(IDC_PCS_ALL_PROTOCOLS));
    window.SelectIp(1);
    EXPECT_EQ(boxes.boxes.size(), 3u);
    window.SelectMethod(1);
    EXPECT_EQ(window.CheckedProtocols(), 31) << "IPv6 shows its own protocols";
    PAGES::Click(window.dialog, IDC_PCS_ALL_PROTOCOLS);
    window.SelectIp(0);
    EXPECT_EQ(boxes.LastText(), L"プロトコルが未選択です。");
    EXPECT_EQ(window.Selection(IDC_PCS_IP), 1);
    EXPECT_EQ(window.Selection(IDC_PCS_METHOD), 1);
    window.SelectMethod(0);
    EXPECT_EQ(boxes.boxes.size(), 5u);
    EXPECT_EQ(window.Selection(IDC_PCS_METHOD), 1);
    EXPECT_EQ(window.part().captureMethod, 1);
    window.CheckProtocolRow(27, true);  // UDP
    window.SelectIp(0);
    EXPECT_EQ(window.CheckedProtocols(), 1);
    EXPECT_EQ(window.part().GetProtocols(0), (std::vector<std::wstring>{L"TCP"}));
    EXPECT_EQ(window.part().GetProtocols(1), (std::vector<std::wstring>{L"UDP"}));
    window.Close();
    EXPECT_FALSE(window.IsOpen());
    EXPECT_EQ(ini.Read(L"Packet", L"Mon_Protocol_4"), L"TCP");
    EXPECT_EQ(ini.Read(L"Packet", L"Mon_Protocol_6"), L"UDP");
}

TEST(PacketConfDlg, ClosingWritesWhatReopeningRestores) {
    TempSettings ini(
        "[Corvale]\r\n[Packet]\r\nMon_NIC=Loopback\r\nMon_IP=1\r\nMon_Cap=1\r\n"
        "Mon_Filter_4_2=0,srcip,192.168.1.10\r\nMon_Filter_4_7=bad\r\n"
        "Mon_Filter_6_ndis_1=1,dstport,135-139\r\nMon_Protocol_6=UDP,TCP\r\n");
    TestFrame frame(1100, 800);
    BoxWatcher boxes;
    {
        ConfWindow window(frame);
        ASSERT_TRUE(window.IsOpen());
        EXPECT_EQ(window.Selection(IDC_PCS_IP), 1);
        EXPECT_EQ(window.Selection(IDC_PCS_METHOD), 1);
        EXPECT_TRUE(IsWindowVisible(window.Item(IDC_PCS_METHOD)));
        EXPECT_EQ(window.Rows(), (std::vector<std::wstring>{L"除外|送信先ポート|135-139"}));
        EXPECT_EQ(window.CheckedProtocols(), 2);
        EXPECT_EQ(window.part().GetConditions(0).size(), 1u);
        window.SelectIp(0);
        EXPECT_EQ(window.Rows(), (std::vector<std::wstring>{L"対象|送信元アドレス|192.168.1.10"}));
        EXPECT_EQ(window.CheckedProtocols(), 31);
        window.SelectIp(1);
        window.SelectMethod(0);
        for (int n = 1; n <= 10; ++n) window.Regist(4, 1, std::to_wstring(n * 100));
        EXPECT_EQ(window.Rows().size(), 10u);
        window.SelectMethod(1);
        PAGES::Click(window.dialog, IDC_PCS_CLOSE);  // a click asks nothing
        EXPECT_FALSE(window.IsOpen());
    }
    std::vector<std::wstring> expected = {
        L"Mon_Cap=1", L"Mon_Filter_4_1=0,srcip,192.168.1.10", L"Mon_Filter_6_ndis_1=1,dstport,135-139",
        L"Mon_IP=1",  L"Mon_NIC=Loopback",                    L"Mon_Protocol_6=TCP,UDP"};
    // IPv4 was shown, so its choice is written too: every name, in the
    // list's order.
    std::wstring all;
    for (const auto& name : PacketProtocolList::SortedNames()) all += (all.empty() ? L"" : L",") + name;
    expected.push_back(L"Mon_Protocol_4=" + all);
    for (int n = 1; n <= 10; ++n)
        expected.push_back(L"Mon_Filter_6_winsock_" + std::to_wstring(n) + L"=1,len," + std::to_wstring(n * 100));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(PacketLines(ini.Path()), expected);
    // The broken key was put aside by the file's repair, which is reported.
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].icon, static_cast<UINT>(MB_ICONINFORMATION));
    boxes.boxes.clear();
    IniFile check;
    EXPECT_EQ(check.Check(), IniFile::VALID_OK) << "the section's own check takes what was written";

    // Reopened: the same window state, and closing again writes the same.
    {
        ConfWindow window(frame);
        EXPECT_EQ(window.Selection(IDC_PCS_IP), 1);
        EXPECT_EQ(window.Selection(IDC_PCS_METHOD), 1);
        EXPECT_EQ(window.Rows(), (std::vector<std::wstring>{L"除外|送信先ポート|135-139"}));
        window.SelectMethod(0);
        EXPECT_EQ(window.Rows().size(), 10u);
        EXPECT_EQ(window.Rows().back(), L"除外|パケット長|1000");
        window.SelectMethod(1);
    }
    EXPECT_EQ(PacketLines(ini.Path()), expected);
    for (const auto& box : boxes.boxes) ADD_FAILURE() << "unexpected box: " << STRING::ToUtf8(box.text);
}

TEST(PacketConfDlg, EnterOnCloseAsksBeforeSaving) {
    TempSettings ini(kFresh);
    TestFrame frame(1100, 800);
    ConfWindow window(frame);
    ASSERT_TRUE(window.IsOpen());
    window.SelectIp(1);
    BoxWatcher boxes;
    SYSTEM::ScopedSlot<SYSTEM::EnterKeySlot> enter([] { return true; });
    boxes.Queue(IDNO);
    PAGES::Click(window.dialog, IDC_PCS_CLOSE);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.LastText(), L"設定を保存してキャプチャ設定を終了します。よろしいですか？");
    EXPECT_EQ(boxes.boxes[0].icon, static_cast<UINT>(MB_ICONQUESTION));
    EXPECT_TRUE(window.IsOpen());
    EXPECT_EQ(ini.Read(L"Packet", L"Mon_IP"), L"?");
    boxes.Queue(IDYES);
    PAGES::Click(window.dialog, IDC_PCS_CLOSE);
    EXPECT_FALSE(window.IsOpen());
    EXPECT_EQ(ini.Read(L"Packet", L"Mon_IP"), L"1");
}

TEST(PacketConfDlg, Screenshots) {
    TempSettings ini(
        "[Corvale]\r\n[Packet]\r\nMon_Filter_4_1=0,srcip,192.168.1.0/24\r\nMon_Filter_4_2=1,dstport,135-139\r\n"
        "Mon_Filter_6_ndis_1=0,dstip,fe80::/10\r\nMon_Filter_6_ndis_2=1,len,1-60\r\nMon_Protocol_4=TCP,UDP,ICMP\r\n");
    TestFrame frame(1100, 800);
    BoxWatcher boxes;
    ConfWindow window(frame);
    ASSERT_TRUE(window.IsOpen());
    RedrawWindow(nullptr, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    PumpMessages(200);
    EXPECT_FALSE(SaveScreenshot(L"capture_settings_ipv4.png").empty());
    window.SelectIp(1);
    window.SelectMethod(1);
    RedrawWindow(nullptr, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    PumpMessages(200);
    EXPECT_FALSE(SaveScreenshot(L"capture_settings_ipv6_ndis.png").empty());
}

namespace {

// A press and release of the left button at a point of the window, as the
// mouse gives them (the release is queued first for controls that track the
// mouse in a loop of their own after the press).
void ClickAt(HWND window, POINT at) {
    const LPARAM where = MAKELPARAM(at.x, at.y);
    PostMessageW(window, WM_LBUTTONUP, 0, where);
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, where);
    PumpMessages(20);
}

int ColumnWidth(HWND list, int column) {
    return static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column), 0));
}

}  // namespace

TEST(PacketConfDlg, OnlyTheValueColumnIsResizedAndACellClickTogglesItsRow) {
    TempSettings ini(
        "[Corvale]\r\n[Packet]\r\nMon_Filter_4_1=0,srcport,80\r\nMon_Filter_4_2=0,srcport,443\r\n");
    TestFrame frame(1100, 800);
    BoxWatcher boxes;
    ConfWindow window(frame);
    ASSERT_TRUE(window.IsOpen());
    HWND list = window.Item(IDC_PCS_CONDITIONS);
    HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
    ASSERT_NE(header, nullptr);
    const int widths[] = {40, 50, 140, 605};
    for (int column = 0; column < 4; ++column) {
        EXPECT_EQ(ColumnWidth(list, column), widths[column]);
        // Drag the column's right border 30 pixels to the right.
        RECT rc{};
        SendMessageW(header, HDM_GETITEMRECT, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&rc));
        const LPARAM from = MAKELPARAM(rc.right - 1, (rc.top + rc.bottom) / 2);
        const LPARAM to = MAKELPARAM(rc.right + 29, (rc.top + rc.bottom) / 2);
        SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, from);
        SendMessageW(header, WM_MOUSEMOVE, MK_LBUTTON, to);
        SendMessageW(header, WM_LBUTTONUP, 0, to);
        PumpMessages(10);
        EXPECT_EQ(ColumnWidth(list, column), column == 3 ? widths[column] + 30 : widths[column]) << column;
    }

    // A click on the item or value text of a row checks or unchecks it.
    RECT cell{};
    cell.top = 3;  // the value column
    cell.left = LVIR_BOUNDS;
    SendMessageW(list, LVM_GETSUBITEMRECT, 1, reinterpret_cast<LPARAM>(&cell));
    ClickAt(list, CentreOf(cell));
    EXPECT_EQ(window.part().ConditionList().GetCheckedIndexes(), std::vector<int>{1});
    EXPECT_EQ(window.Text(IDC_PCS_VALUE), L"443");
    EXPECT_EQ(window.Text(IDC_PCS_REGIST), L"更　新");
    ClickAt(list, CentreOf(cell));
    EXPECT_TRUE(window.part().ConditionList().GetCheckedIndexes().empty());
    EXPECT_EQ(window.Text(IDC_PCS_REGIST), L"登　録");
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST(PacketConfDlg, EnterRegistersInTheConditionInputsAndClosesElsewhere) {
    TempSettings ini(kFresh);
    TestFrame frame(1100, 800);
    BoxWatcher boxes;
    ConfWindow window(frame);
    ASSERT_TRUE(window.IsOpen());
    auto defaultButton = [&] { return static_cast<int>(LOWORD(SendMessageW(window.dialog, DM_GETDEFID, 0, 0))); };
    for (int id : {IDC_PCS_VALUE, IDC_PCS_ITEM, IDC_PCS_EXCLUDE}) {
        SetFocus(window.Item(id));
        PumpMessages(10);
        EXPECT_EQ(defaultButton(), IDC_PCS_REGIST) << id;
        SetFocus(window.Item(IDC_PCS_IP));
        PumpMessages(10);
        EXPECT_EQ(defaultButton(), IDC_PCS_CLOSE) << id;
    }

    // Registering and changing with Enter down ask first; No keeps the list.
    SYSTEM::ScopedSlot<SYSTEM::EnterKeySlot> enter([] { return true; });
    boxes.Queue(IDNO);
    window.Regist(4, 0, L"60-1514");
    EXPECT_EQ(boxes.LastText(), L"条件を登録します。よろしいですか？");
    EXPECT_EQ(boxes.boxes.back().icon, static_cast<UINT>(MB_ICONQUESTION));
    EXPECT_TRUE(window.Rows().empty());
    boxes.Queue(IDYES);
    window.Regist(4, 0, L"60-1514");
    EXPECT_EQ(window.Rows(), (std::vector<std::wstring>{L"対象|パケット長|60-1514"}));
    window.CheckRow(0, true);
    boxes.Queue(IDYES);
    window.Regist(4, 1, L"1-59");
    EXPECT_EQ(boxes.LastText(), L"条件を変更します。よろしいですか？");
    EXPECT_EQ(window.Rows(), (std::vector<std::wstring>{L"除外|パケット長|1-59"}));
    EXPECT_EQ(boxes.boxes.size(), 3u);
}

TEST(PacketConfDlg, ACaptureStartedWhileOpenReadsTheEdits) {
    TempSettings ini(kFresh);
    TestFrame frame(1100, 800);
    BoxWatcher boxes;
    ConfWindow window(frame);
    ASSERT_TRUE(window.IsOpen());
    window.Regist(3, 0, L"53");
    PAGES::Click(window.dialog, IDC_PCS_ALL_PROTOCOLS);
    window.CheckProtocolRow(27, true);  // UDP
    // What the capture window does at its start: close the settings window
    // (which saves) and load section "Packet".
    ConfWindow::conf().CloseMdiChild();
    PumpMessages(20);
    EXPECT_FALSE(window.IsOpen());
    PacketCaptureConfig config;
    config.LoadSettings();
    config.CopyConditions();
    EXPECT_EQ(config.settings.ipVersion, 0);
    EXPECT_EQ(config.settings.destinationPorts, (std::vector<std::pair<int, int>>{{53, 54}}));
    EXPECT_EQ(config.settings.protocols, std::vector<int>{17});
    EXPECT_TRUE(boxes.boxes.empty());
}
