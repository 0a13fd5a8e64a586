// The ping search from its settings into a real result window, over ranges
// that mix hosts in network namespaces: this namespace's own address on a
// veth link and a router answer, a host that ignores echo requests stays
// silent, and two addresses of its link have nobody behind them.

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "NetnsHosts.h"
#include "ResultTestSupport.h"
#include "ResultWindowInFrame.h"
#include "TestFrame.h"
#include "TestSupport.h"
#include "foundation/StringUtil.h"
#include "results/SearchResultDlg.h"
#include "search/Search.h"
#include "search/SearchProgressDialog.h"
#include "settings/SelConf.h"
#include "settings/ValueTree.h"

using TESTS::C;

namespace {

// What a row shows of one address.
struct Seen {
    std::wstring icmp;
    bool hasMac = false;
    bool operator==(const Seen& other) const = default;
};

std::ostream& operator<<(std::ostream& out, const Seen& seen) {
    return out << "{" << STRING::ToUtf8(seen.icmp) << (seen.hasMac ? ", MAC" : ", no MAC") << "}";
}

bool IsMacText(const std::wstring& text) {
    if (text.size() != 17) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (i % 3 == 2 ? text[i] != L'-' : !iswxdigit(text[i])) return false;
    }
    return true;
}

class PingSearchHosts : public ::testing::Test {
protected:
    static void SetUpTestSuite() { _state = TESTS::RunHostsScript(L"up"); }
    static void TearDownTestSuite() { TESTS::RunHostsScript(L"down"); }
    void SetUp() override {
        ASSERT_EQ(_state, "ok") << "the test hosts could not be made";
        TESTS::EnsureResultTables();
    }
    void TearDown() override { PumpMessages(); }

    // Runs a ping search with the [IpSearch] switches over 10.200.3.1-4 and
    // 10.200.1.2 into a new result window; address -> what its row shows.
    std::map<std::wstring, Seen> Search(int handle, bool pings, bool arp) {
        SearchResultDlg window(handle, L"検索結果" + std::to_wstring(handle));
        EXPECT_TRUE(TESTS::OpenResultWindow(window, frame));
        auto* list = window.List();
        list->mode = RESULTLIST::FIND_PING;
        EXPECT_TRUE(list->InitColumns(
            TESTS::Shown({DispItemID::IPV4, DispItemID::NET, DispItemID::MAC, DispItemID::ICMP, DispItemID::DATE}),
            RESULTLIST::DispItemTitles()));
        const std::string lines = std::string("[Corvale]\r\nFindType=1\r\nThreadMax=8\r\n") +
                                  "[IpSearch]\r\nIPTYPE=0\r\nPingTimeOut=500\r\nPingInterval=0\r\nDNS=0\r\nPings=" +
                                  (pings ? "1" : "0") + "\r\nArp=" + (arp ? "1" : "0") +
                                  "\r\n[SearchRange]\r\nRngeIpv4_1=0,10.200.3.1-10.200.3.4\r\n"
                                  "RngeIpv4_2=0,10.200.1.2\r\n";
        SelConf conf(LoadIniAsObjectVar(dir.Write(L"s" + std::to_wstring(handle) + L".ini", lines)));
        // Behind the program's progress dialog.
        SEARCH::Services services;
        services.progress = std::make_shared<ProgressDialogRunner>();
        auto search = CreateSearch(conf, services);
        EXPECT_NE(search, nullptr);
        if (!search) return {};
        EXPECT_TRUE(search->Start(&window));
        PumpMessages();

        std::vector<std::map<int, std::wstring>> rows;
        EXPECT_TRUE(list->QueryRow({}, rows));
        std::map<std::wstring, Seen> out;
        for (auto& row : rows) {
            const std::wstring address = row[C(DispItemID::IPV4)];
            EXPECT_FALSE(out.count(address)) << "row twice: " << STRING::ToUtf8(address);
            EXPECT_EQ(row[C(DispItemID::DATE)].size(), 19u) << STRING::ToUtf8(address);
            EXPECT_EQ(row[C(DispItemID::NET)], L"") << "names are off";
            const std::wstring& mac = row[C(DispItemID::MAC)];
            EXPECT_TRUE(mac.empty() || IsMacText(mac)) << STRING::ToUtf8(mac);
            out[address] = {row[C(DispItemID::ICMP)], !mac.empty()};
        }
        return out;
    }

    static std::string _state;
    TESTS::TempDir dir;
    TestFrame frame;
};
std::string PingSearchHosts::_state;

}  // namespace

TEST_F(PingSearchHosts, RowsAndMarksOfAnsweringSilentAndAbsentHosts) {
    const Seen answered{L"○", true};
    struct Case {
        const char* name;
        bool pings, arp;
        std::map<std::wstring, Seen> rows;
    };
    const Case cases[] = {
        // Only hosts that answered: the own address and the router, each
        // with the MAC of its interface.
        {"answering only", true, false, {{L"10.200.3.1", answered}, {L"10.200.1.2", answered}}},
        // Silent and absent addresses are kept, marked as timed out, and no
        // host information is gathered for them.
        {"every address",
         false,
         false,
         {{L"10.200.3.1", answered},
          {L"10.200.3.2", {L"Time Out", false}},
          {L"10.200.3.3", {L"Time Out", false}},
          {L"10.200.3.4", {L"Time Out", false}},
          {L"10.200.1.2", answered}}},
        // The silent host answered the neighbour query of its link, so the
        // neighbour table finds it: a row marked as found, without host
        // information. Nobody answered for .3 and .4: no row.
        {"answering or neighbour",
         true,
         true,
         {{L"10.200.3.1", answered}, {L"10.200.3.2", {L"○", false}}, {L"10.200.1.2", answered}}},
    };
    int handle = 200;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Search(handle++, c.pings, c.arp), c.rows);
    }
}
