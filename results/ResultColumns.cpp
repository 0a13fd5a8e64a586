#include "results/ResultColumns.h"

#include <map>

#include "foundation/ConstantTables.h"
#include "foundation/StringUtil.h"
#include "net/IPAddrConverter.h"

namespace RESULTLIST {

namespace {

const std::array<const wchar_t*, kHostColumns> kStored{L"ipv4", L"host", L"ipv6", L"mac", L"vendor", L"user",
                                                       L"os",   L"ie",   L"dc",   L"mastbrows", L"virtual",
                                                       L"icmp", L"domain", L"htype", L"comment", L"date"};
const std::array<const wchar_t*, 7> kRouteStored{L"resno", L"", L"host", L"restime", L"", L"ipv4", L"ipv6"};
const std::array<const wchar_t*, 7> kRouteSort{L"resno", L"", L"host", L"restime_sort", L"", L"ipv4_sort",
                                               L"ipv6_sort"};

}  // namespace

const std::array<int, 11>& DetailItems() {
    static const std::array<int, 11> items{1, 5, 3, 12, 14, 4, 6, 0, 2, 13, -1};
    return items;
}

const std::array<int, kHostColumns>& DefaultColumnWidths() {
    static const std::array<int, kHostColumns> widths{100, 100, 280, 150, 150, 100, 110, 110,
                                                      100, 180, 100, 70,  180, 100, 150, 150};
    return widths;
}

const std::array<std::wstring, kRouteColumns>& RouteColumnTitles() {
    static const std::array<std::wstring, kRouteColumns> titles{L"No.", L"IP アドレス", L"ホスト名", L"応答時間"};
    return titles;
}

const std::array<int, kRouteColumns>& RouteColumnWidths() {
    static const std::array<int, kRouteColumns> widths{40, 150, 180, 70};
    return widths;
}

const std::vector<std::wstring>& DispItemTitles() {
    static const std::vector<std::wstring> titles = [] {
        std::vector<std::wstring> list;
        for (const auto& item : ResultColumnTable()) list.push_back(item.title);
        return list;
    }();
    return titles;
}

const std::string& HostColumnKey(int column) {
    static const std::string none;
    const auto& keys = TABLE::ResultColumnKeys();
    return column >= 0 && column < static_cast<int>(keys.size()) ? keys[column] : none;
}

const std::string& RouteItemKey(int item) {
    static const std::string none;
    const auto& keys = TABLE::ResultListFixedKeys();
    return item >= 0 && item < static_cast<int>(keys.size()) ? keys[item] : none;
}

std::wstring GetSqlColumnName(int column, bool sort, int key) {
    if (key != IPTYPE_V4 && key != IPTYPE_V6) {
        if (column < 0 || column >= kHostColumns) return L"";
        if (sort && column == static_cast<int>(DispItemID::IPV4)) return L"ipv4_sort";
        if (sort && column == static_cast<int>(DispItemID::IPV6)) return L"ipv6_sort";
        return kStored[column];
    }
    int item;
    switch (column) {
        case 0: item = ROUTE_NO; break;
        case 1: item = key == IPTYPE_V6 ? ROUTE_IPV6 : ROUTE_IPV4; break;
        case 2: item = ROUTE_NET; break;
        case 3: item = ROUTE_TIME; break;
        default: return L"";
    }
    return sort ? kRouteSort[item] : kRouteStored[item];
}

bool FormatAddressList(int kind, std::wstring& text, bool zeroPad) {
    const USHORT family = kind == 0 ? AF_INET : AF_INET6;
    std::wstring out;
    bool first = true;
    for (const auto& piece : STRING::SplitByChar(text, L',')) {
        IP::IPAddr addr(piece, zeroPad ? IP::PAD_NONE : IP::PAD_ZERO);
        if (!addr.IsValid() || addr.GetFamily() != family) return false;
        if (!first) out += L',';
        out += addr.ToPaddedText(zeroPad ? IP::PAD_ZERO : IP::PAD_NONE);
        first = false;
    }
    if (first) return false;
    text = out;
    return true;
}

}  // namespace RESULTLIST
