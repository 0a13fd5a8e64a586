#pragma once
// The vocabulary of the capture conditions: items, actions, protocol names
// and the settings key prefixes of the condition sets. The tables are the
// program-wide ones of TABLE::, under the names the capture code uses.

#include <map>
#include <string>
#include <utility>

#include "foundation/ConstantTables.h"

// Keys of FilterItemTable.
enum FILTER_ITEM {
    FILTER_SRCIP = 0,
    FILTER_DSTIP = 1,
    FILTER_SRCPORT = 2,
    FILTER_DSTPORT = 3,
    FILTER_LEN = 4,
};

// Keys of FilterActionTable.
enum FILTER_ACTION {
    FILTER_INCLUDE = 0,  // capture what matches
    FILTER_EXCLUDE = 1,  // leave out what matches
};

// Item to (display text, settings code): 0 "送信元アドレス" "srcip" ... 4 "パケット長" "len".
inline const std::map<int, std::pair<std::wstring, std::wstring>>& FilterItemTable() {
    return TABLE::PacketFilterKeys();
}

// Action to (display text, settings code): 0 "対象" "0", 1 "除外" "1".
inline const std::map<int, std::pair<std::wstring, std::wstring>>& FilterActionTable() {
    return TABLE::PacketFilterActions();
}

// IP protocol number to name; -1 "その他" stands for every number without a
// row. A number without a row is not found (find() gives end()).
inline const std::map<int, std::wstring>& ProtocolNameTable() { return TABLE::ProtocolNames(); }

// Condition set (0 IPv4, 1 IPv6 raw sockets, 2 IPv6 NDIS capture) to
// (settings key prefix, greatest key number).
inline const std::map<int, std::pair<std::wstring, int>>& FilterKeyTable() { return TABLE::CaptureFilterPrefixes(); }
