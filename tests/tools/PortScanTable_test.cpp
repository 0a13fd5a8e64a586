#include <gtest/gtest.h>

#include "TestSupport.h"
#include "foundation/ProgramState.h"
#include "foundation/StringUtil.h"
#include "tools/portscan/PortScanTable.h"

using PORTSCAN::ResultRow;
using PORTSCAN::ResultTable;
using PORTSCAN::SortOrder;

namespace {

ResultRow Row(const std::wstring& address, const std::wstring& host, int port, const wchar_t* tcp,
              const wchar_t* udp = L"－") {
    return {address, PORTSCAN::SortableAddress(address), host, port, tcp, udp};
}

std::vector<int> Order(ResultTable& table, const SortOrder& order) {
    std::vector<int> numbers;
    EXPECT_TRUE(table.Order(order, numbers)) << order.OrderBy().size();
    return numbers;
}

}  // namespace

TEST(PortScanTable, SortClicksTurnAroundAndPutTheClickedColumnFirst) {
    SortOrder order;
    order.Default();
    EXPECT_EQ(order.OrderBy(), L"sort_ip ASC,port ASC");
    order.Click(3);
    EXPECT_EQ(order.OrderBy(), L"tcp DESC,sort_ip ASC,port ASC");
    order.Click(3);
    EXPECT_EQ(order.OrderBy(), L"tcp ASC,sort_ip ASC,port ASC");
    order.Click(1);
    EXPECT_EQ(order.OrderBy(), L"host ASC,tcp ASC,sort_ip ASC,port ASC");
    order.Click(2);
    EXPECT_EQ(order.OrderBy(), L"port ASC,host ASC,tcp ASC,sort_ip ASC") << "a first click, though port was a key";
    order.Click(2);
    EXPECT_EQ(order.OrderBy(), L"port DESC,host ASC,tcp ASC,sort_ip ASC");
    order.Click(4);
    EXPECT_EQ(order.Direction(4), L"DESC");
    order.Default();
    EXPECT_EQ(order.OrderBy(), L"sort_ip ASC,port ASC");
    EXPECT_TRUE(order.Direction(3).empty());
}

TEST(PortScanTable, RowsKeepEveryTextAndSortAsTheListShows) {
    SYSTEM::SqliteDb db{L"", SYSTEM::ProgramFolder()};
    ResultTable table(db);
    ASSERT_TRUE(table.Create());
    ASSERT_TRUE(table.Insert(0, Row(L"127.0.0.10", L"", 80, L"○")));
    ASSERT_TRUE(table.Insert(1, Row(L"127.0.0.9", L"o'neil; DROP TABLE portscan_result;--", 80, L"×")));
    ASSERT_TRUE(table.Insert(2, Row(L"127.0.0.9", L"", 22, L"○")));
    ASSERT_TRUE(table.Insert(3, Row(L"::1", L"", 20, L"×")));
    SortOrder order;
    order.Default();
    EXPECT_EQ(Order(table, order), (std::vector<int>{3, 2, 1, 0})) << "::1 pads to 0000:..., before any IPv4 text";
    order.Click(3);
    EXPECT_EQ(Order(table, order), (std::vector<int>{2, 0, 3, 1})) << "open first when descending";

    SYSTEM::SqliteDb::ResultSet rs;
    ASSERT_TRUE(db.Query(L"SELECT host FROM portscan_result WHERE no = 1", rs));
    ASSERT_EQ(rs.rows.size(), 1u);
    EXPECT_EQ(rs.rows[0][0], L"o'neil; DROP TABLE portscan_result;--");

    const std::wstring longName(300, L'n');
    ASSERT_TRUE(table.UpdateHost(L"127.0.0.9", longName + L"'"));
    rs.Clear();
    ASSERT_TRUE(db.Query(L"SELECT count(*) FROM portscan_result WHERE host = ?", {longName + L"'"}, rs));
    EXPECT_EQ(rs.rows[0][0], L"2");

    // A new run starts on an empty table; a failed run's rows go.
    ASSERT_TRUE(table.Create());
    std::vector<int> numbers;
    EXPECT_FALSE(table.Order(order, numbers)) << "an empty table has no order";
    ASSERT_TRUE(table.Insert(0, Row(L"127.0.0.1", L"", 1, L"○")));
    EXPECT_FALSE(table.Insert(0, Row(L"127.0.0.1", L"", 1, L"○"))) << "the same number twice fails";
    ASSERT_TRUE(table.Clear());
    EXPECT_FALSE(table.Order(order, numbers));
    table.Release();
}

TEST(PortScanTable, ClipboardTextAndPage) {
    const std::vector<std::vector<std::wstring>> rows = {
        {L"127.0.0.1", L"localhost", L"22", L"○", L"－"},
        {L"::1", L"<名前解決中>", L"80", L"×", L"○"},
        {L"127.0.0.10", L"o'neil;\"x\"&y", L"443", L"○", L"×"},
    };
    EXPECT_EQ(STRING::FromAnsi(PORTSCAN::ClipboardText(rows)),
              L"IP アドレス\tホスト名\tポート\tTCP\tUDP\r\n"
              L"127.0.0.1\tlocalhost\t22\t○\t－\r\n"
              L"::1\t<名前解決中>\t80\t×\t○\r\n"
              L"127.0.0.10\to'neil;\"x\"&y\t443\t○\t×\r\n");
    EXPECT_EQ(PORTSCAN::HtmlPageText(rows), TESTS::ReadBytes(SYSTEM::ProgramFile(L"golden\\portscan_result.html")));
    EXPECT_EQ(PORTSCAN::UncHost(L"fe80::1%3"), L"fe80--1s3.ipv6-literal.net");
    EXPECT_EQ(PORTSCAN::UncHost(L"10.0.0.1"), L"10.0.0.1");
}
