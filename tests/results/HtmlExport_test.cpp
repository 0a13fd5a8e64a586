// The result list as an HTML page: the page of a small host list and of an
// IPv6 route list against golden files (CP932, CRLF), escaping, links from
// the canonical first address, and no page left when it cannot be written.

#include <gtest/gtest.h>

#include <memory>

#include "ExportWindow.h"
#include "ResultTestSupport.h"
#include "TestSupport.h"
#include "foundation/ProgramState.h"
#include "results/HtmlExport.h"
#include "results/HtmlPage.h"
#include "results/ListCopy.h"

using namespace RESULTLIST;
using TESTS::C;

namespace {

std::vector<std::wstring> Titles(const TESTS::FakeListView& view) {
    std::vector<std::wstring> titles;
    for (const auto& column : view.columns) titles.push_back(column.first);
    return titles;
}

// A ping list with names and comments that other machines choose, an IPv6
// cell, a cell of two addresses and addresses shown zero-padded.
std::unique_ptr<SearchResultList> HostList(TESTS::FakeListView& view) {
    auto list = std::make_unique<SearchResultList>(&view, 30);
    list->mode = FIND_PING;
    list->InitColumns(TESTS::Shown({DispItemID::IPV4, DispItemID::NET, DispItemID::IPV6, DispItemID::COMMENT}),
                      DispItemTitles());
    const wchar_t* rows[][4] = {
        {L"10.0.0.10", L"pc10", L"fe80::1", L"say \"hi\" & 'bye'"},
        {L"10.0.0.9", L"<b>pc09</b>", L"", L"R&D"},
        {L"192.168.1.10,192.168.1.11", L"two", L"2001:db8::a,2001:db8::b", L""},
    };
    for (auto& r : rows) {
        auto row = list->AddRow(C(DispItemID::IPV4), r[0]);
        row->Cell(C(DispItemID::NET))->SetValue(r[1]);
        row->Cell(C(DispItemID::IPV6))->SetValue(r[2]);
        row->Cell(C(DispItemID::COMMENT))->SetValue(r[3]);
    }
    list->sortDirections[C(DispItemID::IPV4)] = 1;
    list->SortBy(C(DispItemID::IPV4));
    list->zeroPad = true;
    return list;
}

std::unique_ptr<SearchResultList> Ipv6Route(TESTS::FakeListView& view) {
    auto list = std::make_unique<SearchResultList>(&view, 30);
    list->mode = FIND_ROUTE;
    list->ipType = IPTYPE_V6;
    list->InitColumns(TESTS::Shown({}), DispItemTitles());
    const wchar_t* rows[][4] = {{L"1", L"fe80::1", L"gw-1", L"1ms"},
                                {L"2", L"2001:db8::1:0:0:1", L"", L"*"},
                                {L"3", L"2001:db8::2", L"core&edge", L"12ms"}};
    for (auto& r : rows) {
        auto row = list->AddRow(ROUTE_NO, r[0]);
        row->Cell(ROUTE_IP)->SetValue(r[1]);
        row->Cell(ROUTE_NET)->SetValue(r[2]);
        row->Cell(ROUTE_TIME)->SetValue(r[3]);
    }
    list->sortDirections[ROUTE_NO] = 1;
    list->SortBy(ROUTE_NO);
    return list;
}

std::string Golden(const wchar_t* name) {
    return TESTS::ReadBytes(SYSTEM::ProgramFile(std::wstring(L"golden\\") + name));
}

class FailingPageFile : public HTML::PlatformPageFileApi {
public:
    explicit FailingPageFile(bool failWrite) : _failWrite(failWrite) {}
    bool Write(HANDLE file, const char* data, DWORD size) override {
        return !_failWrite && PlatformPageFileApi::Write(file, data, size);
    }
    bool Close(HANDLE file) override { return PlatformPageFileApi::Close(file) && _failWrite; }

private:
    bool _failWrite;
};

class HtmlExport : public ::testing::Test {
protected:
    void SetUp() override { TESTS::EnsureResultTables(); }
    TESTS::TempDir dir;
};

}  // namespace

TEST_F(HtmlExport, PagesOfAHostListAndAnIpv6RouteMatchTheGoldenFiles) {
    struct Case {
        const wchar_t* golden;
        std::unique_ptr<SearchResultList> (*make)(TESTS::FakeListView&);
    } cases[] = {{L"host_list.html", HostList}, {L"ipv6_route.html", Ipv6Route}};
    for (const auto& c : cases) {
        TESTS::FakeListView view;
        auto list = c.make(view);
        TESTS::ExportWindow window(list.get(), Titles(view), 3);
        const std::wstring path = dir.File(c.golden);
        ExportHtml(window, path);
        const std::string page = TESTS::ReadBytes(path);
        const std::string golden = Golden(c.golden);
        ASSERT_FALSE(golden.empty()) << "golden file missing";
        EXPECT_EQ(page, golden) << STRING::FromAnsi(page).c_str();
    }
}

TEST_F(HtmlExport, AWindowWithoutItemsWritesNoFileEvenWithStoredRows) {
    TESTS::FakeListView view;
    auto list = HostList(view);
    TESTS::ExportWindow window(list.get(), Titles(view), 0);
    const std::wstring path = dir.File(L"corvale.html");
    try {
        ExportHtml(window, path);
        ADD_FAILURE() << "no failure";
    } catch (const std::wstring& text) {
        EXPECT_EQ(text, L"検索結果一覧にデータがありません。");
    }
    EXPECT_FALSE(TESTS::FileExists(path));
}

TEST_F(HtmlExport, AFailedWriteOrCloseFailsAndLeavesNoPage) {
    for (bool failWrite : {true, false}) {
        TESTS::FakeListView view;
        auto list = HostList(view);
        TESTS::ExportWindow window(list.get(), Titles(view), 3);
        const std::wstring path = dir.File(L"corvale.html");
        std::wstring text;
        {
            SYSTEM::ScopedSlot<HTML::PageFileSlot> failing(std::make_shared<FailingPageFile>(failWrite));
            try {
                ExportHtml(window, path);
            } catch (const std::wstring& t) {
                text = t;
            }
        }
        EXPECT_EQ(text, L"ファイルの作成に失敗しました。") << failWrite;
        EXPECT_FALSE(TESTS::FileExists(path)) << failWrite;
    }
}

TEST(HtmlPage, EscapesTheFiveCharactersBeforeConversion) {
    EXPECT_EQ(HTML::Escape(L"<a href=\"x\">'R&D'</a>"), L"&lt;a href=&quot;x&quot;&gt;&#39;R&amp;D&#39;&lt;/a&gt;");
    EXPECT_EQ(HTML::EscapedAnsi(L"営業&開発"), STRING::ToAnsi(L"営業&amp;開発"));
    EXPECT_EQ(HTML::Escape(L"plain"), L"plain");
}

TEST(HtmlExportLinks, AddressesLinkFromTheirCanonicalFirstAddress) {
    TESTS::FakeListView view;
    SearchResultList host(&view, 30);
    host.mode = FIND_PING;
    host.InitColumns(TESTS::Shown({DispItemID::NET, DispItemID::IPV4, DispItemID::IPV6}), DispItemTitles());
    const LinkTable links = MakeLinkTable(host);
    ASSERT_EQ(links.size(), 3u);
    struct Case {
        int position;
        const wchar_t* text;
        const wchar_t* target;
    } cases[] = {
        {1, L"192.168.001.010", L"\\\\192.168.1.10"},
        {1, L"10.0.0.1,10.0.0.2", L"\\\\10.0.0.1"},
        {2, L"fe80::1", L"\\\\fe80--1.ipv6-literal.net"},
        {2, L"fe80:0000:0000:0000:0000:0000:0000:0001", L"\\\\fe80--1.ipv6-literal.net"},
        {2, L"10.0.0.1", L""},
        {1, L"not an address", L""},
        {0, L"pc01", L"\\\\pc01"},
    };
    for (const auto& c : cases) EXPECT_EQ(links.at(c.position)(c.text), c.target) << c.text;

    SearchResultList route(&view, 30);
    route.mode = FIND_ROUTE;
    route.ipType = IPTYPE_V4;
    route.InitColumns(TESTS::Shown({}), DispItemTitles());
    const LinkTable routeLinks = MakeLinkTable(route);
    EXPECT_EQ(routeLinks.size(), 2u);
    EXPECT_EQ(routeLinks.at(1)(L"192.168.0.1"), L"\\\\192.168.0.1");
    EXPECT_EQ(routeLinks.at(2)(L"gw"), L"\\\\gw");
}

TEST(UncNames, FollowTheAddressType) {
    EXPECT_EQ(MakeUncName(IPTYPE_V4, L"10.0.0.1"), L"\\\\10.0.0.1");
    EXPECT_EQ(MakeUncName(IPTYPE_V6, L"fe80::1"), L"\\\\fe80--1.ipv6-literal.net");
    EXPECT_EQ(MakeUncName(IPTYPE_V6, L"fe80::1%12"), L"\\\\fe80--1s12.ipv6-literal.net");
    EXPECT_EQ(MakeUncName(IPTYPE_NONE, L"10.0.0.1"), L"");
    EXPECT_EQ(MakeUncNamePlain(L"pc01"), L"\\\\pc01");
}
