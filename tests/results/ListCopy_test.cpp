// The result list as clipboard text: the table with its title line, and
// hosts lines (canonical addresses in address order, each pair once).

#include <gtest/gtest.h>

#include <memory>

#include "ExportWindow.h"
#include "ResultTestSupport.h"
#include "TestSupport.h"
#include "results/ListCopy.h"

using namespace RESULTLIST;
using TESTS::C;

namespace {

struct Row {
    const wchar_t* v4;
    const wchar_t* name;
    const wchar_t* v6;
};

class ListCopy : public ::testing::Test {
protected:
    void SetUp() override { TESTS::EnsureResultTables(); }

    std::unique_ptr<SearchResultList> Hosts(std::initializer_list<DispItemID> shown, std::initializer_list<Row> rows,
                                            bool zeroPad = false) {
        auto list = std::make_unique<SearchResultList>(&view, 30);
        list->mode = FIND_PING;
        list->InitColumns(TESTS::Shown(shown), DispItemTitles());
        for (const Row& r : rows) {
            auto row = list->AddRow(C(DispItemID::IPV4), r.v4);
            row->Cell(C(DispItemID::NET))->SetValue(r.name);
            row->Cell(C(DispItemID::IPV6))->SetValue(r.v6);
        }
        list->sortDirections[C(DispItemID::NET)] = 1;
        list->SortBy(C(DispItemID::NET));
        list->zeroPad = zeroPad;
        return list;
    }
    std::vector<std::wstring> Titles() const {
        std::vector<std::wstring> titles;
        for (const auto& column : view.columns) titles.push_back(column.first);
        return titles;
    }
    std::wstring Failure(const std::function<void()>& call) {
        try {
            call();
        } catch (const std::wstring& text) {
            return text;
        }
        return L"<none>";
    }
    TESTS::FakeListView view;
};

}  // namespace

TEST_F(ListCopy, ListTextHasTheTitleLineThenTheRowsAsShownInDisplayOrder) {
    auto list = Hosts({DispItemID::IPV4, DispItemID::NET, DispItemID::IPV6},
                      {{L"10.0.0.10", L"b-pc", L""}, {L"10.0.0.9", L"a-pc", L"fe80::1"}}, true);
    TESTS::ExportWindow window(list.get(), Titles(), 2);
    const auto titles = Titles();
    ASSERT_EQ(titles.size(), 3u);
    EXPECT_EQ(GetListText(window), STRING::ToAnsi(titles[0] + L"\t" + titles[1] + L"\t" + titles[2] + L"\r\n") +
                                       "010.000.000.009\ta-pc\tfe80:0000:0000:0000:0000:0000:0000:0001\r\n"
                                       "010.000.000.010\tb-pc\t\r\n");
}

TEST_F(ListCopy, HostsLinesAreCanonicalOrderedByAddressAndUnique) {
    struct Case {
        const char* what;
        std::vector<Row> rows;
        bool zeroPad;
        std::string text;
    } cases[] = {
        {"numeric order, IPv4 before IPv6",
         {{L"10.0.0.10", L"pc10", L"fe80::10"}, {L"10.0.0.9", L"pc09", L"fe80::9"}},
         false,
         "10.0.0.9\tpc09\r\n10.0.0.10\tpc10\r\nfe80::9\tpc09\r\nfe80::10\tpc10\r\n"},
        {"a pair twice gives one line; two names of one address in text order",
         {{L"10.0.0.1", L"pc-b", L""}, {L"10.0.0.1", L"pc-a", L""}, {L"10.0.0.1", L"pc-a", L""}},
         false,
         "10.0.0.1\tpc-a\r\n10.0.0.1\tpc-b\r\n"},
        {"invalid name, empty name, two addresses in a cell: no line",
         {{L"10.0.0.2", L"bad name!", L""}, {L"10.0.0.3", L"", L""}, {L"10.0.0.4,10.0.0.5", L"two", L"fe80::4,fe80::5"},
          {L"10.0.0.6", L"ok", L""}},
         false,
         "10.0.0.6\tok\r\n"},
        {"padding shown: still canonical",
         {{L"192.168.1.10", L"pc", L"2001:db8::1"}},
         true,
         "192.168.1.10\tpc\r\n2001:db8::1\tpc\r\n"},
    };
    for (const auto& c : cases) {
        auto list = std::make_unique<SearchResultList>(&view, 30);
        list->mode = FIND_PING;
        list->InitColumns(TESTS::Shown({DispItemID::IPV4, DispItemID::NET, DispItemID::IPV6}), DispItemTitles());
        for (const Row& r : c.rows) {
            auto row = list->AddRow(C(DispItemID::IPV4), r.v4);
            row->Cell(C(DispItemID::NET))->SetValue(r.name);
            row->Cell(C(DispItemID::IPV6))->SetValue(r.v6);
        }
        list->zeroPad = c.zeroPad;
        TESTS::ExportWindow window(list.get(), Titles(), 1);
        EXPECT_EQ(GetHostsText(window), c.text) << c.what;
    }
}

TEST_F(ListCopy, HostsOfARouteListComeFromItsAddressAndNameColumns) {
    auto list = std::make_unique<SearchResultList>(&view, 30);
    list->mode = FIND_ROUTE;
    list->ipType = IPTYPE_V6;
    list->InitColumns(TESTS::Shown({}), DispItemTitles());
    const wchar_t* rows[][3] = {{L"1", L"2001:db8::2", L"core"}, {L"2", L"2001:db8::1", L"gw"}, {L"3", L"fe80::9", L""}};
    for (auto& r : rows) {
        auto row = list->AddRow(ROUTE_NO, r[0]);
        row->Cell(ROUTE_IP)->SetValue(r[1]);
        row->Cell(ROUTE_NET)->SetValue(r[2]);
    }
    TESTS::ExportWindow window(list.get(), Titles(), 3);
    EXPECT_EQ(GetHostsText(window), "2001:db8::1\tgw\r\n2001:db8::2\tcore\r\n");
}

TEST_F(ListCopy, HostsTextRefusesListsItCannotUse) {
    struct Case {
        std::initializer_list<DispItemID> shown;
        int items;
        const wchar_t* text;
    } cases[] = {
        {{DispItemID::COMMENT}, 1, L"検索結果一覧にIPアドレスがありません。"},
        {{DispItemID::IPV4, DispItemID::IPV6}, 1, L"検索結果一覧にホスト名がありません。"},
        {{DispItemID::IPV4, DispItemID::NET}, 1, L"検索結果一覧に有効なデータがありません。"},
        {{DispItemID::IPV4, DispItemID::NET}, 0, L"検索結果一覧にデータがありません。"},
    };
    for (const auto& c : cases) {
        auto list = Hosts(c.shown, {{L"10.0.0.1", L"bad name!", L""}});
        TESTS::ExportWindow window(list.get(), Titles(), c.items);
        EXPECT_EQ(Failure([&] { GetHostsText(window); }), c.text);
        if (c.items == 0) {
            EXPECT_EQ(Failure([&] { GetListText(window); }), c.text);
        }
    }
}

TEST(HostsLine, TakesOneAddressAndAValidName) {
    struct Case {
        const wchar_t* address;
        const wchar_t* name;
        const wchar_t* line;
    } cases[] = {
        {L"10.0.0.1", L"pc01", L"10.0.0.1\tpc01"},
        {L"010.000.000.001", L"pc01", L"10.0.0.1\tpc01"},
        {L"fe80::1", L"pc01.example", L"fe80::1\tpc01.example"},
        {L"10.0.0.1,10.0.0.2", L"pc01", L""},
        {L"10.0.0.1", L"pc 01", L""},
        {L"10.0.0.1", L"10.0.0.2", L""},
        {L"", L"pc01", L""},
    };
    for (const auto& c : cases) EXPECT_EQ(MakeHostsLine(c.address, c.name), c.line) << c.address << L" " << c.name;
}
