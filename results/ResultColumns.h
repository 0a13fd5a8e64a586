#pragma once
// The columns of a result list: the sixteen host columns (host search and
// ping sweep) or the four route columns (route trace), with their keys,
// titles, stored and sort columns in search_result and default widths.

#include <array>
#include <string>
#include <vector>

#include "settings/DisplayItems.h"

namespace RESULTLIST {

constexpr int kHostColumns = 16;
constexpr int kRouteColumns = 4;
// Mode of a list (the search type that filled it).
enum FindType { FIND_WORKGROUP = 0, FIND_PING = 1, FIND_ROUTE = 2 };
// Address kind of a route list; 3 when the list is not a route list.
enum IpType { IPTYPE_V4 = 0, IPTYPE_V6 = 1, IPTYPE_NONE = 3 };
// Route items (keys "NO", "IP", "NET", "TIME", "", "IPV4", "IPV6").
enum RouteItemID { ROUTE_NO = 0, ROUTE_IP = 1, ROUTE_NET = 2, ROUTE_TIME = 3, ROUTE_EMPTY = 4, ROUTE_IPV4 = 5, ROUTE_IPV6 = 6 };

// The items a detail view of a row reads, ended by -1.
const std::array<int, 11>& DetailItems();
const std::array<int, kHostColumns>& DefaultColumnWidths();
// "No.", "IP アドレス", "ホスト名", "応答時間" and their widths.
const std::array<std::wstring, kRouteColumns>& RouteColumnTitles();
const std::array<int, kRouteColumns>& RouteColumnWidths();
// The sixteen host column titles in column order.
const std::vector<std::wstring>& DispItemTitles();
// Key of a host column ("IPV4" ...), or of a route item.
const std::string& HostColumnKey(int column);
const std::string& RouteItemKey(int item);

// The search_result column of a list column. `key` is the list's IpType for
// a route list and 3 otherwise; an unknown column gives "".
std::wstring GetSqlColumnName(int column, bool sort, int key);

// Columns of a mode: 16, or 4 for a route list.
inline int ColumnCount(int mode) { return mode == FIND_ROUTE ? kRouteColumns : kHostColumns; }
// The key a list of that mode and IpType uses in GetSqlColumnName.
inline int ColumnKey(int mode, int ipType) { return mode == FIND_ROUTE ? ipType : IPTYPE_NONE; }

// Rewrites a ","-separated list of addresses: each piece read as an address
// of the kind (0 IPv4, other IPv6) and written zero-padded or plain. False,
// and the text unchanged, when a piece is no such address.
bool FormatAddressList(int kind, std::wstring& text, bool zeroPad);

}  // namespace RESULTLIST
