#pragma once
// A result list as an HTML page (the page template of HtmlPage.h): one
// header row with the list view's titles, then the rows in display order.
// Address and host name cells link to the host's UNC name.

#include <functional>
#include <map>
#include <string>

#include "results/ResultWindow.h"

namespace RESULTLIST {

class SearchResultList;

// List-view position -> the link target of a cell text shown there (the
// empty text: no link).
using LinkTable = std::map<int, std::function<std::wstring(const std::wstring&)>>;
// Host and ping lists: the IPv4 address, host name and IPv6 address
// columns; route lists: the address and host name columns. An address links
// to the canonical form of its first address (IPv6 under
// kIpv6LiteralSuffix), whatever padding the cell shows.
LinkTable MakeLinkTable(const SearchResultList& list);

// Writes the window's list to the file (replacing it). Throws
// "検索結果一覧にデータがありません。" (nothing written),
// "データベース処理に失敗しました。" or "ファイルの作成に失敗しました。"
// (no file left in either case).
void ExportHtml(const ResultWindow& window, const std::wstring& path);

}  // namespace RESULTLIST
