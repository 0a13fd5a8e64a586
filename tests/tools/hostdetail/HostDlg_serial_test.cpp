// The host detail window driven through its messages, opened from a result
// window: opening and activating again, the clock, the questions of the
// Enter key, the greyed send choices, the re-fetch, the detail pages, the
// send group and closing during a fetch.

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <commctrl.h>
#include <lm.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "NetnsHosts.h"
#include "TestFrame.h"
#include "TestSupport.h"
#include "foundation/SystemQueries.h"
#include "foundation/window/EnterKey.h"
#include "foundation/window/WindowUtil.h"
#include "net/FakeNetApi.h"
#include "net/FakeResolver.h"
#include "tools/hostdetail/FakeShutdownCalls.h"
#include "net/Ping.h"
#include "results/ResultTestSupport.h"
#include "results/ResultWindowInFrame.h"
#include "results/SearchResultDlg.h"
#include "settings/DisplayItems.h"
#include "settings/IniFile.h"
#include "tools/hostdetail/HostDlg.h"
#include "resources/msg_send_ids.h"
#include "tools/hostdetail/RemoteShutdown.h"
#include "tools/hostdetail/WakeOnLan.h"
#include "tools/msgsend/SendMsgDlg.h"

using namespace RESULTLIST;
using TESTS::C;
using TESTS::FakeShutdownCalls;

namespace {

// The text of the last box the timer below answered.
std::wstring g_lastBoxText;

void CALLBACK PressOk(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    if (HWND box = ShownBox()) PostMessageW(box, WM_COMMAND, IDOK, 0);
}

// Notes the text of the box shown now and presses OK in it.
void CALLBACK NoteTextAndPressOk(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    if (HWND box = ShownBox()) {
        g_lastBoxText = SYSTEM::GetWindowTextString(GetDlgItem(box, 0xFFFF));
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    }
}

// Presses OK in the message box shown a moment from now (after a question
// that AnswerNextBox answers).
void PressOkInTheNextBox() { SetTimer(nullptr, 0, 300, PressOk); }

// A UDP socket on 127.0.0.1 that takes the magic packets.
class PacketListener {
public:
    PacketListener() {
        WSADATA wsa;
        WSAStartup(MAKEWORD(2, 2), &wsa);
        _socket = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        address.sin_family = AF_INET;
        inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
        bind(_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        int length = sizeof(address);
        getsockname(_socket, reinterpret_cast<sockaddr*>(&address), &length);
        DWORD wait = 2000;
        setsockopt(_socket, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&wait), sizeof(wait));
    }
    ~PacketListener() {
        closesocket(_socket);
        WSACleanup();
    }
    // The next datagram, empty after two seconds without one.
    std::string Receive() {
        char buffer[512];
        const int n = recv(_socket, buffer, sizeof(buffer), 0);
        return n > 0 ? std::string(buffer, n) : std::string();
    }
    sockaddr_in address{};

private:
    SOCKET _socket;
};

// A TCP listener on 127.0.0.2:139: a host that answers NetBIOS sessions.
class NetbiosListener {
public:
    NetbiosListener() {
        WSADATA wsa;
        WSAStartup(MAKEWORD(2, 2), &wsa);
        _socket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(139);
        inet_pton(AF_INET, "127.0.0.2", &sa.sin_addr);
        ok = bind(_socket, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) == 0 && listen(_socket, 8) == 0;
        _thread = std::thread([this] {
            for (SOCKET c; (c = accept(_socket, nullptr, nullptr)) != INVALID_SOCKET;) closesocket(c);
        });
    }
    ~NetbiosListener() {
        closesocket(_socket);
        _thread.join();
        WSACleanup();
    }
    bool ok = false;

private:
    SOCKET _socket;
    std::thread _thread;
};

class HostWindow : public ::testing::Test {
protected:
    void SetUp() override {
        SetIniFilePath(dir.Write(L"settings.ini", "[Corvale]\r\n[Account]\r\nAccountType=0\r\n"));
        SYSTEM::SetAdministratorsTest([this] { return admin; });
        resolver->forward[{AF_INET, L"me"}] = {L"127.0.0.1"};
        resolver->forward[{AF_INET, L"pc2"}] = {L"127.0.0.2"};
        resolver->forward[{AF_INET, L"gone"}] = {L"127.0.0.3"};
        // 2020-01-02 03:04:05 UTC in a zone of UTC+9.
        net->times[L"\\\\me"] = {1577934245, -540};
        IP::UserRecord user;
        user.name = L"taro";
        user.flags = UF_DONT_EXPIRE_PASSWD;
        net->accounts[L"\\\\me|taro"] = user;
        TESTS::EnsureResultTables();
        results = std::make_unique<SearchResultDlg>(30, L"検索結果1");
        ASSERT_TRUE(TESTS::OpenResultWindow(*results, frame));
        list = results->List();
        list->mode = FIND_PING;
        ASSERT_TRUE(list->InitColumns(
            TESTS::Shown({DispItemID::IPV4, DispItemID::NET, DispItemID::MAC, DispItemID::USER, DispItemID::OS}),
            DispItemTitles()));
    }
    void TearDown() override {
        for (auto& [lparam, window] :
             std::map<int, HostDlg*>(results ? results->DetailWindows() : std::map<int, HostDlg*>()))
            SendMessageW(window->GetMdiChildHandle(), WM_CLOSE, 0, 0);
        PumpMessages();
        results.reset();
        PumpMessages();
        HostDlg::JoinClosed();
        SYSTEM::SetAdministratorsTest(nullptr);
        SetIniFilePath(savedIni);
    }
    // Adds a row and returns its number.
    int AddRow(const std::wstring& ipv4, const std::wstring& name, const std::wstring& mac,
               const std::wstring& user = L"") {
        auto row = list->AddRow(C(DispItemID::IPV4), ipv4);
        row->Cell(C(DispItemID::NET))->SetValue(name);
        row->Cell(C(DispItemID::MAC))->SetValue(mac);
        row->Cell(C(DispItemID::USER))->SetValue(user);
        const int lparam = row->LParam();
        row.reset();
        list->SettleWrites();
        PumpMessages();
        return lparam;
    }
    void Select(int item) {
        LVITEMW state{};
        state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        state.state = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessageW(results->ListHandle(), LVM_SETITEMSTATE, item, reinterpret_cast<LPARAM>(&state));
    }
    // Opens the detail window of the list's item through the row menu.
    HostDlg* OpenDetail(int item) {
        Select(item);
        SendMessageW(results->GetDialogHandle(), WM_COMMAND, MAKEWPARAM(SearchResultDlg::kMenuBase + 5, 0), 0);
        PumpMessages();
        return Shown();
    }
    HostDlg* Shown() {
        const auto& open = results->DetailWindows();
        return open.empty() ? nullptr : open.rbegin()->second;
    }
    // Pumps until the condition holds (at most `ms`).
    template <class Condition>
    bool WaitFor(Condition condition, DWORD ms = 20000) {
        return PumpUntil(condition, ms);
    }
    static std::wstring Text(HostDlg* w, int id) {
        return SYSTEM::GetWindowTextString(GetDlgItem(w->GetDialogHandle(), id));
    }
    static bool Enabled(HostDlg* w, int id) { return IsWindowEnabled(GetDlgItem(w->GetDialogHandle(), id)) != FALSE; }
    static bool Checked(HostDlg* w, int id) {
        return SendDlgItemMessageW(w->GetDialogHandle(), id, BM_GETCHECK, 0, 0) == BST_CHECKED;
    }
    static void Press(HostDlg* w, int id) {
        SendMessageW(w->GetDialogHandle(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    }
    static void SetField(HostDlg* w, int id, const std::wstring& text) {
        SetDlgItemTextW(w->GetDialogHandle(), id, text.c_str());
    }
    static std::vector<std::pair<std::wstring, std::wstring>> Rows(HostDlg* w) {
        HWND view = GetDlgItem(w->GetDialogHandle(), 3380);
        std::vector<std::pair<std::wstring, std::wstring>> rows;
        const int count = static_cast<int>(SendMessageW(view, LVM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) rows.emplace_back(ListItemText(view, i, 0), ListItemText(view, i, 1));
        return rows;
    }
    // Fetches the details and waits for the window to be free again.
    bool Fetch(HostDlg* w) {
        Press(w, 3410);
        return WaitFor([w] { return !w->IsBusy(); }, 20000);
    }

    TESTS::TempDir dir;
    std::wstring savedIni = GetIniFilePath();
    bool admin = true;
    std::shared_ptr<TESTS::FakeNetApi> net = std::make_shared<TESTS::FakeNetApi>();
    TESTS::ScopedNetApi scopedNet{net};
    std::shared_ptr<TESTS::FakeResolver> resolver = std::make_shared<TESTS::FakeResolver>();
    TESTS::ScopedResolver scopedResolver{resolver};
    bool msg = true;
    SYSTEM::ScopedSlot<SYSTEM::MsgProgramSlot> msgProgram{
        [this] { return msg ? std::wstring(L"C:\\windows\\system32\\msg.exe") : std::wstring(); }};
    std::shared_ptr<FakeShutdownCalls> shutdown = std::make_shared<FakeShutdownCalls>();
    SYSTEM::ScopedSlot<HOSTDETAIL::ShutdownCallsSlot> scopedShutdown{shutdown};
    PacketListener packets;
    SYSTEM::ScopedSlot<HOSTDETAIL::WakeOnLanDestinationSlot> scopedDestination{[this] { return packets.address; }};
    TestFrame frame;
    std::unique_ptr<SearchResultDlg> results;
    SearchResultList* list = nullptr;
};

}  // namespace

TEST_F(HostWindow, OpensFilledFromTheRowAndIsActivatedAgain) {
    AddRow(L"127.0.0.1", L"me", L"", L"taro");
    HostDlg* w = OpenDetail(0);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(SYSTEM::GetWindowTextString(w->GetMdiChildHandle()), L"ホスト詳細  検索結果1 - 127.0.0.1");
    EXPECT_EQ(Text(w, 3010), L"me");
    EXPECT_EQ(Text(w, 3160), L"127.0.0.1");
    EXPECT_EQ(Text(w, 3190), L"");
    // The clock: the host's time, then every second again.
    ASSERT_TRUE(WaitFor([w] { return Text(w, 3240).find(L"(GMT9:00)") != std::wstring::npos; }));
    EXPECT_EQ(Text(w, 3240).size(), 19u + 9u);
    EXPECT_EQ(Text(w, 3240).substr(0, 10), L"2020/01/02");

    // The same row again, by the menu and by a double click: no second window.
    const HWND child = w->GetMdiChildHandle();
    SendMessageW(results->GetDialogHandle(), WM_COMMAND, MAKEWPARAM(SearchResultDlg::kMenuBase + 5, 0), 0);
    NMITEMACTIVATE click{};
    click.hdr.hwndFrom = results->ListHandle();
    click.hdr.idFrom = SearchResultDlg::kList;
    click.hdr.code = NM_DBLCLK;
    click.iItem = 0;
    SendMessageW(results->GetDialogHandle(), WM_NOTIFY, SearchResultDlg::kList, reinterpret_cast<LPARAM>(&click));
    PumpMessages();
    EXPECT_EQ(results->DetailWindows().size(), 1u);
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(frame.Client(), WM_MDIGETACTIVE, 0, 0)), child);

    // The host stops answering: the placeholder.
    {
        std::lock_guard<std::mutex> hold(net->lock);
        net->times.clear();
    }
    EXPECT_TRUE(WaitFor([w] { return Text(w, 3240) == L"----/--/-- --：--：--(GMT)"; }));

    // Closing forgets the window.
    SendMessageW(child, WM_CLOSE, 0, 0);
    PumpMessages();
    EXPECT_TRUE(results->DetailWindows().empty());
    EXPECT_FALSE(IsWindow(child));
}

TEST_F(HostWindow, ARowWithoutIdentityOpensNothing) {
    AddRow(L"", L"", L"");
    SeenBox seen;
    AnswerNextBox(&seen, IDOK);
    EXPECT_EQ(OpenDetail(0), nullptr);
    EXPECT_TRUE(seen.seen);
    EXPECT_EQ(seen.text, L"ホストを特定する情報が不足しているため、詳細を表示できません。");
}

TEST_F(HostWindow, EnterAsksAndAClickDoesNot) {
    AddRow(L"127.0.0.9", L"nowhere", L"");
    HostDlg* w = OpenDetail(0);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(WaitFor([w] { return !w->IsBusy(); }));
    bool enter = true;
    SYSTEM::ScopedSlot<SYSTEM::EnterKeySlot> key([&] { return enter; });
    const std::pair<int, const wchar_t*> questions[] = {
        {3350, L"ホスト詳細を終了します。\rよろしいですか？"},
        {3120, L"ホストの情報を再取得します。\rよろしいですか？"},
        {3410, L"詳細情報を取得します。\rよろしいですか？"},
    };
    for (auto [id, question] : questions) {
        SeenBox seen;
        AnswerNextBox(&seen, IDNO);
        Press(w, id);
        PumpMessages();
        EXPECT_TRUE(seen.seen) << id;
        EXPECT_EQ(seen.text, question);
        // No: nothing happened.
        EXPECT_FALSE(w->IsBusy());
        EXPECT_EQ(results->DetailWindows().size(), 1u);
    }
    // A click asks nothing: the window closes at once.
    enter = false;
    Press(w, 3350);
    PumpMessages();
    EXPECT_TRUE(results->DetailWindows().empty());
}

TEST_F(HostWindow, SendChoicesFollowTheRightsAndTheMessageCommand) {
    admin = false;
    msg = false;
    AddRow(L"127.0.0.9", L"nowhere", L"52-54-00-C0-07-02");
    HostDlg* w = OpenDetail(0);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(WaitFor([w] { return !w->IsBusy(); }));
    EXPECT_FALSE(Enabled(w, 3290));
    EXPECT_FALSE(Enabled(w, 3420));
    EXPECT_TRUE(Enabled(w, 3300));
    EXPECT_TRUE(Checked(w, 3300));
    EXPECT_TRUE(Enabled(w, 3230));
    // A greyed choice found selected falls back to Wake On LAN.
    SendDlgItemMessageW(w->GetDialogHandle(), 3300, BM_SETCHECK, BST_UNCHECKED, 0);
    SendDlgItemMessageW(w->GetDialogHandle(), 3290, BM_SETCHECK, BST_CHECKED, 0);
    w->Refresh(false);
    ASSERT_TRUE(WaitFor([w] { return !w->IsBusy(); }));
    EXPECT_FALSE(Checked(w, 3290));
    EXPECT_TRUE(Checked(w, 3300));
}

TEST_F(HostWindow, WakeOnLanAsksForAUsableMacOnly) {
    AddRow(L"127.0.0.9", L"nowhere", L"52-54-00-c0-07-02");
    HostDlg* w = OpenDetail(0);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(WaitFor([w] { return !w->IsBusy(); }));
    // Refused before the question.
    for (const wchar_t* mac : {L"-", L"52-54-00-C0-07"}) {
        SetField(w, 3190, mac);
        SeenBox seen;
        AnswerNextBox(&seen, IDOK);
        w->SendWakeOnLan();
        EXPECT_EQ(seen.text, L"MACアドレスが不明です。") << mac;
    }
    // Two addresses: the first is woken, after the question.
    SetField(w, 3190, L"52-54-00-c0-07-02,52-54-00-C0-07-03");
    SeenBox question;
    AnswerNextBox(&question, IDYES);
    PressOkInTheNextBox();
    Press(w, 3230);
    EXPECT_EQ(question.text, L"WakeOnLANで起動します。\rよろしいですか？");
    const std::string packet = packets.Receive();
    ASSERT_EQ(packet.size(), 102u);
    EXPECT_EQ(packet.substr(0, 6), std::string(6, '\xFF'));
    for (int copy = 0; copy < 16; ++copy)
        EXPECT_EQ(packet.substr(6 + copy * 6, 6), std::string("\x52\x54\x00\xC0\x07\x02", 6)) << copy;
    EXPECT_TRUE(Enabled(w, 3230));
    // A text of six groups that is no address: the failure text.
    SetField(w, 3190, L"zz-54-00-c0-07-02");
    AnswerNextBox(&question, IDYES);
    SetTimer(nullptr, 0, 300, NoteTextAndPressOk);
    w->SendWakeOnLan();
    EXPECT_EQ(g_lastBoxText, L"WakeOnLANに失敗しました。");
}

TEST_F(HostWindow, ShutdownAsksAndReportsTheResult) {
    AddRow(L"127.0.0.9", L"pc9", L"");
    HostDlg* w = OpenDetail(0);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(WaitFor([w] { return !w->IsBusy(); }));
    struct Case {
        DWORD addError, enableError, shutdownError;
        const wchar_t* text;
    } cases[] = {
        {0, 0, 0, L"シャットダウンコマンドの送信が完了しました。"},
        {ERROR_LOGON_FAILURE, 0, 0, L"シャットダウン失敗：ログオン出来ません。"},
        {0, ERROR_NOT_ALL_ASSIGNED, 0, L"シャットダウン失敗：リモートシャットダウン権が設定できません。"},
        {0, 0, ERROR_ACCESS_DENIED, L"シャットダウン失敗：不明なエラー。"},
    };
    for (const auto& c : cases) {
        shutdown->addError = c.addError;
        shutdown->enableError = c.enableError;
        shutdown->shutdownError = c.shutdownError;
        SeenBox question;
        AnswerNextBox(&question, IDYES);
        g_lastBoxText.clear();
        SetTimer(nullptr, 0, 300, NoteTextAndPressOk);
        w->Shutdown();
        EXPECT_EQ(question.text, L"シャットダウンします。\rよろしいですか？");
        EXPECT_EQ(g_lastBoxText, c.text);
    }
    // The running user's own account: no password, the IPC share of the host.
    wchar_t me[257] = {};
    DWORD size = 257;
    GetUserNameW(me, &size);
    ASSERT_FALSE(shutdown->calls.empty());
    EXPECT_EQ(shutdown->calls[0], std::wstring(L"add \\\\pc9\\IPC$ ") + me + L" (none)");
    EXPECT_EQ(shutdown->calls[1], L"lookup pc9 SeRemoteShutdownPrivilege");
    // No host: refused before the question.
    const size_t calls = shutdown->calls.size();
    for (auto [field, text] : {std::pair<const wchar_t*, const wchar_t*>{L"(pc01)", L"名前解決できないホストです。"},
                               {L"(不明)", L"ホスト名が不明です。"}}) {
        SetField(w, 3010, field);
        SeenBox seen;
        AnswerNextBox(&seen, IDOK);
        w->Shutdown();
        EXPECT_EQ(seen.text, text);
    }
    EXPECT_EQ(shutdown->calls.size(), calls);
}

TEST_F(HostWindow, MessageTakesTheFirstUsableTarget) {
    SendMsgDlg sender;
    AddRow(L"127.0.0.9", L"(不明)", L"", L"taro");
    HostDlg* w = OpenDetail(0);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(WaitFor([w] { return !w->IsBusy(); }));
    auto field = [&](int id) { return SYSTEM::GetWindowTextString(GetDlgItem(sender.GetDialogHandle(), id)); };
    w->OpenMessageSend();
    PumpMessages();
    ASSERT_NE(sender.GetDialogHandle(), nullptr);
    EXPECT_EQ(field(IDC_MSG_HOST), L"127.0.0.9");
    EXPECT_EQ(field(IDC_MSG_USER), L"taro");
    SetField(w, 3010, L"pc01");
    w->OpenMessageSend();
    EXPECT_EQ(field(IDC_MSG_HOST), L"pc01");
    SetField(w, 3010, L"");
    SetField(w, 3160, L"");
    SeenBox seen;
    AnswerNextBox(&seen, IDOK);
    w->OpenMessageSend();
    EXPECT_EQ(seen.text, L"ホスト名、IPアドレスがいずれも不明です。");
    sender.CloseMdiChild();
    PumpMessages();
}

TEST_F(HostWindow, DetailPagesOfThisComputerAndTheirFailures) {
    AddRow(L"127.0.0.1", L"me", L"", L"taro");
    HostDlg* w = OpenDetail(0);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(WaitFor([w] { return !w->IsBusy(); }));
    // Before any fetch.
    auto before = Rows(w);
    ASSERT_EQ(before.size(), 1u);
    EXPECT_EQ(before[0].first, L"詳細情報未取得");

    ASSERT_TRUE(Fetch(w));
    auto user = Rows(w);
    ASSERT_EQ(user.size(), 11u);
    EXPECT_EQ(user[0], std::make_pair(std::wstring(L"ユーザ名"), std::wstring(L"taro")));
    EXPECT_EQ(user[4].second, L"有効");
    EXPECT_EQ(user[7].second, L"無期限");
    EXPECT_EQ(user[8].second, L"可");
    EXPECT_EQ(user[9].second, L"すべて");
    Press(w, 3270);
    SendDlgItemMessageW(w->GetDialogHandle(), 3260, BM_SETCHECK, BST_UNCHECKED, 0);
    SendDlgItemMessageW(w->GetDialogHandle(), 3270, BM_SETCHECK, BST_CHECKED, 0);
    auto host = Rows(w);
    ASSERT_GE(host.size(), 12u);
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    GetComputerNameW(name, &size);
    EXPECT_EQ(host[0].first, L"システム名(コンピュータ名)");
    EXPECT_EQ(_wcsicmp(host[0].second.c_str(), name), 0) << host[0].second;
    EXPECT_FALSE(host[4].second.empty());
    PumpMessages(200);
    SaveScreenshot(L"host_detail_host_page.png");
    Press(w, 3260);
    SendDlgItemMessageW(w->GetDialogHandle(), 3270, BM_SETCHECK, BST_UNCHECKED, 0);
    SendDlgItemMessageW(w->GetDialogHandle(), 3260, BM_SETCHECK, BST_CHECKED, 0);
    PumpMessages(200);
    SaveScreenshot(L"host_detail_user_page.png");

    // Refusals before any job.
    const std::pair<const wchar_t*, const wchar_t*> refusals[] = {
        {L"(pc01)", L"名前解決できないホストのため、詳細を取得できません。"},
        {L"(不明)", L"ホスト名が不明のため、詳細を取得できません。"},
        {L"", L"ホスト名が不明のため、詳細を取得できません。"},
    };
    for (auto [field, text] : refusals) {
        SetField(w, 3010, field);
        SeenBox seen;
        AnswerNextBox(&seen, IDOK);
        w->FetchDetails();
        EXPECT_EQ(seen.text, text) << field;
        EXPECT_FALSE(w->IsBusy());
    }

    // A host that takes no connection.
    SetField(w, 3010, L"gone");
    SeenBox rpc;
    AnswerNextBox(&rpc, IDOK);
    ASSERT_TRUE(Fetch(w));
    EXPECT_EQ(rpc.text, L"RPCサーバーに接続できないため、詳細を取得できません。");
}

TEST_F(HostWindow, AFailedInventoryIsShownAsSuch) {
    NetbiosListener netbios;
    ASSERT_TRUE(netbios.ok);
    AddRow(L"127.0.0.2", L"pc2", L"", L"taro");
    HostDlg* w = OpenDetail(0);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(WaitFor([w] { return !w->IsBusy(); }));
    SendDlgItemMessageW(w->GetDialogHandle(), 3260, BM_SETCHECK, BST_UNCHECKED, 0);
    SendDlgItemMessageW(w->GetDialogHandle(), 3270, BM_SETCHECK, BST_CHECKED, 0);
    Press(w, 3270);
    ASSERT_TRUE(Fetch(w));
    // Wine's WMI reaches no remote host: the host page says so, at once.
    auto host = Rows(w);
    ASSERT_EQ(host.size(), 1u);
    EXPECT_EQ(host[0].first, L"詳細情報を取得できません。");
    HWND view = GetDlgItem(w->GetDialogHandle(), 3380);
    EXPECT_EQ(SendMessageW(view, LVM_GETCOLUMNWIDTH, 0, 0), 450);
}

TEST_F(HostWindow, RefetchByNameAndByAddress) {
    // By name: the IPv4 field is filled from the resolver.
    resolver->forward[{AF_INET, L"pc-a"}] = {L"127.0.0.5"};
    resolver->reverse[L"5.0.0.127.in-addr.arpa"] = {0, {L"pc-a"}};
    AddRow(L"", L"pc-a", L"");
    HostDlg* w = OpenDetail(0);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(WaitFor([w] { return !w->IsBusy(); }));
    EXPECT_TRUE(Enabled(w, 3120));
    Press(w, 3120);
    EXPECT_EQ(Text(w, 3120), L"取得中");
    ASSERT_TRUE(WaitFor([w] { return !w->IsBusy(); }));
    EXPECT_EQ(Text(w, 3160), L"127.0.0.5");
    EXPECT_EQ(Text(w, 3120), L"再取得");
    EXPECT_EQ(Text(w, 3010), L"pc-a");

    // By address: the name comes from the reverse lookup.
    resolver->reverse[L"6.0.0.127.in-addr.arpa"] = {0, {L"pc-six"}};
    SetField(w, 3160, L"127.0.0.6");
    SetField(w, 3010, L"");
    Press(w, 3120);
    ASSERT_TRUE(WaitFor([w] { return !w->IsBusy(); }));
    EXPECT_EQ(Text(w, 3010), L"pc-six");
    EXPECT_EQ(Text(w, 3160), L"127.0.0.6");
}

TEST_F(HostWindow, ClosingDuringAFetchNeitherHangsNorCrashes) {
    AddRow(L"127.0.0.1", L"me", L"", L"taro");
    HostDlg* w = OpenDetail(0);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(WaitFor([w] { return !w->IsBusy(); }));
    resolver->forwardDelayMs = 1500;
    Press(w, 3410);
    EXPECT_TRUE(w->IsBusy());
    const ULONGLONG start = GetTickCount64();
    SendMessageW(w->GetMdiChildHandle(), WM_CLOSE, 0, 0);
    PumpMessages();
    EXPECT_LT(GetTickCount64() - start, 1000u);
    EXPECT_TRUE(results->DetailWindows().empty());
    // The other windows are usable again.
    EXPECT_TRUE(frame.menuBarEnabled);
    EXPECT_TRUE(IsWindowEnabled(results->GetMdiChildHandle()));
    HostDlg::JoinClosed();
    resolver->forwardDelayMs = 0;
}

namespace {

// The test hosts of the namespace script: 10.200.7.2 answers with a fixed MAC.
class HostWindowWithHosts : public HostWindow {
protected:
    static void SetUpTestSuite() { _state = TESTS::RunHostsScript(L"up"); }
    static void TearDownTestSuite() { TESTS::RunHostsScript(L"down"); }
    void SetUp() override {
        ASSERT_EQ(_state, "ok") << "the test hosts could not be made";
        HostWindow::SetUp();
        // The neighbour answers once, as after a search.
        IP::IPv4Ping(1000, 64, L"10.200.7.2").Execute();
    }
    static std::string _state;
};
std::string HostWindowWithHosts::_state;

}  // namespace

TEST_F(HostWindowWithHosts, RefetchByMacFindsTheAddressAndTheName) {
    resolver->reverse[L"2.7.200.10.in-addr.arpa"] = {0, {L"vm7"}};
    AddRow(L"", L"old-name", L"52-54-00-C0-07-02");
    HostDlg* w = OpenDetail(0);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(WaitFor([w] { return !w->IsBusy(); }));
    ASSERT_TRUE(Enabled(w, 3120));
    Press(w, 3120);
    ASSERT_TRUE(WaitFor([w] { return !w->IsBusy(); }, 20000));
    EXPECT_EQ(Text(w, 3160), L"10.200.7.2");
    EXPECT_EQ(Text(w, 3190), L"52-54-00-C0-07-02");
    // The MAC drove the search: the name is the one found, not the field's.
    EXPECT_EQ(Text(w, 3010), L"vm7");
    EXPECT_EQ(Text(w, 3120), L"再取得");
}

TEST_F(HostWindow, AResultWindowClosedFirstLeavesItsDetailWindowsWorking) {
    AddRow(L"127.0.0.9", L"pc9", L"");
    HostDlg* w = OpenDetail(0);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(WaitFor([w] { return !w->IsBusy(); }));
    const HWND child = w->GetMdiChildHandle();
    SendMessageW(frame.Client(), WM_MDIDESTROY, reinterpret_cast<WPARAM>(results->GetMdiChildHandle()), 0);
    results.reset();
    PumpMessages();
    ASSERT_TRUE(IsWindow(child));
    EXPECT_TRUE(w->closeCallbacks.empty());
    SendMessageW(child, WM_CLOSE, 0, 0);
    PumpMessages();
    EXPECT_FALSE(IsWindow(child));
}
