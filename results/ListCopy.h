#pragma once
// A result list as text for the clipboard: the whole list as a TAB-separated
// table, or one "address TAB host name" line per known pair for a hosts or
// lmhosts file; and the UNC names of hosts that the exported page links to.
// Failures are thrown as the wide text to show.

#include <windows.h>

#include <string>
#include <vector>

#include "results/ResultWindow.h"

namespace RESULTLIST {

// The domain under which an IPv6 address is written as a UNC host name
// ("fe80--1.ipv6-literal.net").
extern const wchar_t kIpv6LiteralSuffix[];

// "\\\\" and the text with every ":" made "-" (and a zone's "%" made "s");
// type 1 (IPv6) adds "." and kIpv6LiteralSuffix; any other type than 0 or 1
// gives the empty text.
std::wstring MakeUncName(int ipType, const std::wstring& text);
inline std::wstring MakeUncNamePlain(const std::wstring& text) { return MakeUncName(0, text); }

// The window's list, or a throw of "検索結果一覧にデータがありません。" when it
// shows no row.
SearchResultList& ListWithRows(const ResultWindow& window);

// The title line and one line per row in display order, cells as shown,
// joined by TAB, each line ended by CR LF (ANSI).
std::string GetListText(const ResultWindow& window);
// "address TAB host name" lines: IPv4 before IPv6, each family in address
// order, the names of one address in text order, each pair once. Addresses
// are written canonically (no padding, IPv6 without brackets).
std::string GetHostsText(const ResultWindow& window);
// One hosts line for an address text and a host name, or the empty text
// when the name is no valid host name or the text is not one address.
std::wstring MakeHostsLine(const std::wstring& address, const std::wstring& hostName);
// Puts narrow text on the clipboard as CF_TEXT; throws the failure's text.
void CopyToClipboard(HWND owner, const std::string& text);

}  // namespace RESULTLIST
