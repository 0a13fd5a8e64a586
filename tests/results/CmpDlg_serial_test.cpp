// The comparison settings window driven through its messages: the window
// lists, the keys both lists can use, the question on Enter and the saved
// key.

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

#include "ResultTestSupport.h"
#include "TestFrame.h"
#include "TestSupport.h"
#include "foundation/window/EnterKey.h"
#include "foundation/window/WindowUtil.h"
#include "resources/compare_ids.h"
#include "results/CmpDlg.h"
#include "results/SearchResultDlg.h"
#include "settings/IniFile.h"

using namespace RESULTLIST;
using TESTS::C;

namespace {

bool g_enter = false;
bool FakeEnter() { return g_enter; }

std::function<void(HWND)> g_script;

BOOL CALLBACK FindCompareDialog(HWND hwnd, LPARAM found) {
    if (IsWindowVisible(hwnd) && GetDlgItem(hwnd, IDC_CMP_COMPARE) && GetDlgItem(hwnd, IDC_CMP_SOURCE)) {
        *reinterpret_cast<HWND*>(found) = hwnd;
        return FALSE;
    }
    return TRUE;
}

void CALLBACK ScriptTimer(HWND, UINT, UINT_PTR id, DWORD) {
    HWND dialog = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindCompareDialog, reinterpret_cast<LPARAM>(&dialog));
    if (!dialog) return;
    KillTimer(nullptr, id);
    auto script = std::move(g_script);
    g_script = nullptr;
    if (script) script(dialog);
}

// Answers the next message box owned by the dialog (the dialog itself is a
// top-level dialog too, so the frame's helper could pick it instead).
HWND g_owner = nullptr;
SeenBox* g_seen = nullptr;
int g_button = 0;
BOOL CALLBACK FindOwnedBox(HWND hwnd, LPARAM found) {
    if (IsWindowVisible(hwnd) && GetWindow(hwnd, GW_OWNER) == g_owner && GetDlgItem(hwnd, 0xFFFF)) {
        *reinterpret_cast<HWND*>(found) = hwnd;
        return FALSE;
    }
    return TRUE;
}
void CALLBACK OwnedBoxTimer(HWND, UINT, UINT_PTR id, DWORD) {
    HWND box = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindOwnedBox, reinterpret_cast<LPARAM>(&box));
    if (!box) return;
    KillTimer(nullptr, id);
    if (g_seen) {
        g_seen->seen = true;
        g_seen->text = SYSTEM::GetWindowTextString(GetDlgItem(box, 0xFFFF));
    }
    PostMessageW(box, WM_COMMAND, static_cast<WPARAM>(g_button), 0);
}
void AnswerOwnedBox(HWND owner, SeenBox* seen, int button) {
    g_owner = owner;
    g_seen = seen;
    g_button = button;
    SetTimer(nullptr, 0, 30, OwnedBoxTimer);
}

std::vector<std::wstring> Items(HWND dialog, int id) {
    std::vector<std::wstring> items;
    const int count = static_cast<int>(SendDlgItemMessageW(dialog, id, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        wchar_t text[64] = {};
        SendDlgItemMessageW(dialog, id, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
        items.push_back(text);
    }
    return items;
}
void Choose(HWND dialog, int id, int index) {
    SendDlgItemMessageW(dialog, id, LB_SETCURSEL, index, 0);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, LBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}
int Selected(HWND dialog, int id) { return static_cast<int>(SendDlgItemMessageW(dialog, id, LB_GETCURSEL, 0, 0)); }
bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }
bool Checked(HWND dialog, int id) { return SendDlgItemMessageW(dialog, id, BM_GETCHECK, 0, 0) == BST_CHECKED; }
void Click(HWND dialog, int id) {
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}
// Radios 0-4 enabled, as a string of 0 and 1.
std::string EnabledKeys(HWND dialog) {
    std::string keys;
    for (int i = 0; i < 5; ++i) keys += Enabled(dialog, CmpDlg::CompareKeyRadioIds()[i]) ? '1' : '0';
    return keys;
}

struct Host {
    const wchar_t* ipv4;
    const wchar_t* host;
    const wchar_t* mac;
};

class CompareDialog : public ::testing::Test {
protected:
    void SetUp() override {
        TESTS::EnsureResultTables();
        settings = dir.Write(L"corvale5.ini", "[Corvale]\r\nCompareKey=3\r\n");
        SetIniFilePath(settings);
        g_enter = false;
    }
    void TearDown() override { SetFileAttributesW(settings.c_str(), FILE_ATTRIBUTE_NORMAL); }

    // A host list (mode 0 or 1) of the hosts, or a route list of the IpType
    // with hop addresses and names.
    SearchResultDlg* Open(const std::wstring& title, int mode, const std::vector<Host>& hosts, int ipType = -1) {
        auto window = std::make_unique<SearchResultDlg>(30, title);
        EXPECT_NE(window->RegistMdiChild(GetModuleHandleW(nullptr), frame.Client(), L"IDD_MAN", title,
                                         SearchResultDlg::kTemplate, &SearchResultDlg::DialogProc, 310, true, &frame),
                  nullptr);
        PumpMessages();
        SearchResultList* list = window->List();
        list->mode = mode;
        list->ipType = ipType < 0 ? IPTYPE_NONE : ipType;
        EXPECT_TRUE(list->InitColumns(TESTS::Shown({DispItemID::IPV4, DispItemID::NET, DispItemID::IPV6,
                                                    DispItemID::MAC}),
                                      DispItemTitles()));
        for (const auto& h : hosts) {
            if (mode == FIND_ROUTE) {
                auto row = list->AddRow(ROUTE_NO, L"1");
                row->Cell(ROUTE_IP)->SetValue(h.ipv4);
                row->Cell(ROUTE_NET)->SetValue(h.host);
            } else {
                auto row = list->AddRow(C(DispItemID::IPV4), h.ipv4);
                row->Cell(C(DispItemID::NET))->SetValue(h.host);
                row->Cell(C(DispItemID::MAC))->SetValue(h.mac);
            }
        }
        EXPECT_TRUE(list->SettleWrites());
        SearchResultDlg* raw = window.get();
        windows[title] = std::move(window);
        return raw;
    }
    INT_PTR Run(CmpDlg& dialog, std::function<void(HWND)> script) {
        g_script = std::move(script);
        SetTimer(nullptr, 0, 30, ScriptTimer);
        return dialog.Run(GetModuleHandleW(nullptr), frame.Frame());
    }
    CmpDlg::Windows Lookup() {
        CmpDlg::Windows w;
        w.titles = [this] {
            std::vector<std::wstring> titles;
            for (const auto& [title, window] : windows) titles.push_back(title);
            return titles;
        };
        w.find = [this](const std::wstring& title) -> ResultWindow* {
            auto it = windows.find(title);
            return it == windows.end() ? nullptr : it->second.get();
        };
        return w;
    }

    TESTS::TempDir dir;
    std::wstring settings;
    TestFrame frame;
    std::map<std::wstring, std::unique_ptr<SearchResultDlg>> windows;
    SYSTEM::ScopedSlot<SYSTEM::EnterKeySlot> enterKey{&FakeEnter};
};

const std::vector<Host> kHosts{{L"10.0.0.1", L"alpha", L"00-11-22-33-44-55"}, {L"10.0.0.2", L"bravo", L""}};
const std::vector<Host> kPings{{L"10.0.0.1", L"", L""}, {L"10.0.0.3", L"", L""}};

TEST_F(CompareDialog, ListsByNumberSameWindowTwiceAndPingAgainstHost) {
    Open(L"検索結果2", FIND_WORKGROUP, kHosts);
    Open(L"検索結果10", FIND_PING, kPings);
    Open(L"検索結果9", FIND_WORKGROUP, kHosts);
    CmpDlg dialog(Lookup());
    std::vector<std::wstring> sources, destinations;
    bool twiceDisabled = false, sourceLetGo = false, compareOn = false, ipv4Checked = false;
    std::string keys;
    SeenBox box;
    const INT_PTR result = Run(dialog, [&](HWND d) {
        sources = Items(d, IDC_CMP_SOURCE);
        destinations = Items(d, IDC_CMP_DEST);
        Choose(d, IDC_CMP_SOURCE, 0);
        Choose(d, IDC_CMP_DEST, 0);
        sourceLetGo = Selected(d, IDC_CMP_SOURCE) == -1 && Selected(d, IDC_CMP_DEST) == 0;
        twiceDisabled = !Enabled(d, IDC_CMP_COMPARE);
        // The ping list (検索結果10) against the host list (検索結果2).
        Choose(d, IDC_CMP_SOURCE, 2);
        keys = EnabledKeys(d);
        compareOn = Enabled(d, IDC_CMP_COMPARE);
        ipv4Checked = Checked(d, IDC_CMP_KEY_IPV4) && !Checked(d, IDC_CMP_KEY_MAC);
        // A click asks nothing.
        AnswerOwnedBox(d, &box, IDNO);
        Click(d, IDC_CMP_COMPARE);
    });
    EXPECT_EQ(sources, (std::vector<std::wstring>{L"検索結果2", L"検索結果9", L"検索結果10"}));
    EXPECT_EQ(destinations, sources);
    EXPECT_TRUE(sourceLetGo);
    EXPECT_TRUE(twiceDisabled);
    EXPECT_EQ(keys, "10000");
    EXPECT_TRUE(compareOn);
    EXPECT_TRUE(ipv4Checked);
    EXPECT_EQ(result, 1);
    PumpMessages(100);
    EXPECT_FALSE(box.seen);
    EXPECT_EQ(dialog.Titles(), (std::vector<std::wstring>{L"検索結果10", L"検索結果2"}));
    ASSERT_FALSE(dialog.Keys().empty());
    EXPECT_EQ(dialog.Keys()[0], 0);
    // The saved 3 became 0.
    IniFile ini;
    EXPECT_EQ(ini.ReadInt(SETTINGKEY::CompareKey), 0);
}

TEST_F(CompareDialog, RouteListsOfferTheirKeysAndRefuseHostLists) {
    Open(L"検索結果1", FIND_ROUTE, {{L"fe80::1", L"gw", L""}}, IPTYPE_V6);
    Open(L"検索結果2", FIND_ROUTE, {{L"fe80::2", L"", L""}}, IPTYPE_V6);
    Open(L"検索結果3", FIND_ROUTE, {{L"fe80::3", L"r3", L""}}, IPTYPE_V6);
    Open(L"検索結果4", FIND_WORKGROUP, kHosts);
    CmpDlg dialog(Lookup());
    std::string withoutName, withName, againstHost;
    std::wstring message;
    bool compareOff = false;
    const INT_PTR result = Run(dialog, [&](HWND d) {
        Choose(d, IDC_CMP_SOURCE, 0);
        Choose(d, IDC_CMP_DEST, 1);
        withoutName = EnabledKeys(d);
        Choose(d, IDC_CMP_DEST, 2);
        withName = EnabledKeys(d);
        Choose(d, IDC_CMP_DEST, 3);
        againstHost = EnabledKeys(d);
        message = SYSTEM::GetWindowTextString(GetDlgItem(d, IDC_CMP_MESSAGE));
        compareOff = !Enabled(d, IDC_CMP_COMPARE);
        SendMessageW(d, WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(result, 2);
    EXPECT_EQ(withoutName, "01001");
    EXPECT_EQ(withName, "01101");
    EXPECT_EQ(againstHost, "00000");
    EXPECT_EQ(message, L"選択中の検索結果画面は\n検索種別が異なっています。");
    EXPECT_TRUE(compareOff);
}

TEST_F(CompareDialog, EnterOnCompareAsksFirst) {
    Open(L"検索結果1", FIND_WORKGROUP, kHosts);
    Open(L"検索結果2", FIND_WORKGROUP, kHosts);
    CmpDlg dialog(Lookup());
    SeenBox asked;
    bool stayed = false;
    const INT_PTR result = Run(dialog, [&](HWND d) {
        Choose(d, IDC_CMP_SOURCE, 0);
        Choose(d, IDC_CMP_DEST, 1);
        g_enter = true;
        AnswerOwnedBox(d, &asked, IDNO);
        Click(d, IDC_CMP_COMPARE);
        stayed = IsWindow(d) && IsWindowVisible(d);
        g_enter = false;
        Click(d, IDC_CMP_COMPARE);
    });
    EXPECT_TRUE(asked.seen);
    EXPECT_EQ(asked.text, L"比較を開始します。\nよろしいですか？");
    EXPECT_TRUE(stayed);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(dialog.Keys().at(0), 3);  // the saved key, usable here
}

TEST_F(CompareDialog, ReadOnlySettingsFileIsReportedAndTheDialogStays) {
    Open(L"検索結果1", FIND_WORKGROUP, kHosts);
    Open(L"検索結果2", FIND_WORKGROUP, kHosts);
    SetFileAttributesW(settings.c_str(), FILE_ATTRIBUTE_READONLY);
    CmpDlg dialog(Lookup());
    SeenBox box;
    bool stayed = false;
    const INT_PTR result = Run(dialog, [&](HWND d) {
        Choose(d, IDC_CMP_SOURCE, 0);
        Choose(d, IDC_CMP_DEST, 1);
        AnswerOwnedBox(d, &box, IDOK);
        Click(d, IDC_CMP_COMPARE);
        stayed = IsWindow(d) && IsWindowVisible(d);
        Click(d, IDC_CMP_CLOSE);
    });
    EXPECT_EQ(result, 2);
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(box.seen);
    EXPECT_EQ(box.text.rfind(L"設定の保存に失敗しました。\n", 0), 0u) << box.text;
    EXPECT_GT(box.text.size(), std::wstring(L"設定の保存に失敗しました。\n").size());
    // The program goes on: nobody asked it to quit.
    MSG msg;
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

}  // namespace
