#include "results/ListCopy.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "foundation/Clipboard.h"
#include "foundation/StringUtil.h"
#include "net/ValueValidator.h"
#include "net/IPAddrConverter.h"
#include "results/SearchResultList.h"

namespace RESULTLIST {

const wchar_t kIpv6LiteralSuffix[] = L"ipv6-literal.net";

namespace {

const wchar_t kNoData[] = L"検索結果一覧にデータがありません。";
const wchar_t kDatabaseFailed[] = L"データベース処理に失敗しました。";

}  // namespace

std::wstring MakeUncName(int ipType, const std::wstring& text) {
    if (ipType != IPTYPE_V4 && ipType != IPTYPE_V6) return L"";
    std::wstring name = L"\\\\" + text;
    for (size_t i = 2; i < name.size(); ++i) {
        if (name[i] == L':') name[i] = L'-';
        else if (name[i] == L'%') name[i] = L's';
    }
    if (ipType == IPTYPE_V6) name += std::wstring(L".") + kIpv6LiteralSuffix;
    return name;
}

SearchResultList& ListWithRows(const ResultWindow& window) {
    SearchResultList* list = window.List();
    if (!list || window.ItemCount() < 1) throw std::wstring(kNoData);
    return *list;
}

std::string GetListText(const ResultWindow& window) {
    SearchResultList& list = ListWithRows(window);
    std::string text;
    std::vector<std::string> titles;
    for (const auto& title : list.ShownTitles()) titles.push_back(STRING::ToAnsi(title));
    for (size_t i = 0; i < titles.size(); ++i) {
        if (i) text += '\t';
        text += titles[i];
    }
    text += "\r\n";
    std::string cell;
    const size_t head = text.size();
    const size_t rows = static_cast<size_t>(window.ItemCount());
    bool first = true;
    const bool queried = list.ForEachRowInOrder(
        [&](const std::vector<std::wstring>& texts) {
            for (size_t i = 0; i < texts.size(); ++i) {
                if (i) text += '\t';
                STRING::WideToMultiByte(texts[i], CP_ACP, cell);
                text += cell;
            }
            text += "\r\n";
            // Room for rows like the first: a large list is not copied over
            // and over as it grows.
            if (first) text.reserve(head + (text.size() - head) * rows * 5 / 4);
            first = false;
            return true;
        },
        true);
    if (!queried) throw std::wstring(kDatabaseFailed);
    return text;
}

std::wstring MakeHostsLine(const std::wstring& address, const std::wstring& hostName) {
    if (!VALID::ValueValidator::ValidateTextHost(hostName.c_str(), 1, false)) return L"";
    IP::IPAddr addr(address, IP::PAD_ZERO);
    if (!addr.IsValid()) return L"";
    return addr.GetText() + L"\t" + hostName;
}

std::string GetHostsText(const ResultWindow& window) {
    SearchResultList& list = ListWithRows(window);
    const std::vector<int> shown = list.GetShownColumns();
    auto indexOf = [&](int column) {
        for (size_t i = 0; i < shown.size(); ++i)
            if (shown[i] == column) return static_cast<int>(i);
        return -1;
    };
    // Index in a row's texts of the host name and of each address column
    // with its family.
    int name = -1;
    std::vector<std::pair<int, USHORT>> addresses;
    if (list.mode == FIND_ROUTE) {
        name = indexOf(ROUTE_NET);
        addresses.push_back({indexOf(ROUTE_IP), list.ipType == IPTYPE_V6 ? AF_INET6 : AF_INET});
    } else {
        const int v4 = indexOf(static_cast<int>(DispItemID::IPV4));
        if (v4 < 0) throw std::wstring(L"検索結果一覧にIPアドレスがありません。");
        name = indexOf(static_cast<int>(DispItemID::NET));
        if (name < 0) throw std::wstring(L"検索結果一覧にホスト名がありません。");
        addresses.push_back({v4, AF_INET});
        addresses.push_back({indexOf(static_cast<int>(DispItemID::IPV6)), AF_INET6});
    }
    // (address, line) pairs, sorted and made unique at the end: IPv4 by
    // its number, IPv6 byte by byte, then the lines in text order.
    std::vector<std::pair<ULONG, std::wstring>> v4Lines;
    std::vector<std::pair<std::array<unsigned char, 16>, std::wstring>> v6Lines;
    const bool queried = list.ForEachRowInOrder([&](const std::vector<std::wstring>& texts) {
        if (name < 0 || texts[name].empty()) return true;
        bool nameChecked = false;
        for (const auto& [index, family] : addresses) {
            if (index < 0 || texts[index].empty()) continue;
            // One address only: a cell of several is no address.
            IP::IPAddr addr(texts[index], IP::PAD_ZERO);
            if (!addr.IsValid() || addr.GetFamily() != family) continue;
            if (!nameChecked) {
                if (!VALID::ValueValidator::ValidateTextHost(texts[name].c_str(), 1, false)) return true;
                nameChecked = true;
            }
            std::wstring line = addr.GetText() + L"\t" + texts[name];
            if (family == AF_INET) {
                v4Lines.emplace_back(ntohl(addr.GetIPv4()), std::move(line));
            } else {
                std::array<unsigned char, 16> key;
                std::memcpy(key.data(), addr.GetIPv6().u.Byte, 16);
                v6Lines.emplace_back(key, std::move(line));
            }
        }
        return true;
    });
    if (!queried) throw std::wstring(kDatabaseFailed);
    if (v4Lines.empty() && v6Lines.empty()) throw std::wstring(L"検索結果一覧に有効なデータがありません。");
    std::string text;
    std::string line;
    auto append = [&](auto& lines) {
        std::sort(lines.begin(), lines.end());
        lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
        for (const auto& entry : lines) {
            STRING::WideToMultiByte(entry.second, CP_ACP, line);
            text += line;
            text += "\r\n";
        }
    };
    append(v4Lines);
    append(v6Lines);
    return text;
}

void CopyToClipboard(HWND owner, const std::string& text) {
    std::wstring error;
    if (SYSTEM::CopyTextToClipboard(owner, text, error) != SYSTEM::CLIPBOARD_OK) throw error;
}

}  // namespace RESULTLIST
