#include "results/HtmlExport.h"

#include "foundation/StringUtil.h"
#include "net/IPAddrConverter.h"
#include "results/HtmlPage.h"
#include "results/ListCopy.h"
#include "results/SearchResultList.h"

namespace RESULTLIST {

namespace {

std::function<std::wstring(const std::wstring&)> AddressLink(int ipType) {
    const USHORT family = ipType == IPTYPE_V6 ? AF_INET6 : AF_INET;
    return [ipType, family](const std::wstring& text) {
        IP::IPAddr addr(text.substr(0, text.find(L',')), IP::PAD_ZERO);
        if (!addr.IsValid() || addr.GetFamily() != family) return std::wstring();
        return MakeUncName(ipType, addr.GetText());
    };
}

std::wstring NameLink(const std::wstring& text) { return MakeUncNamePlain(text); }

}  // namespace

LinkTable MakeLinkTable(const SearchResultList& list) {
    LinkTable table;
    auto add = [&](int column, std::function<std::wstring(const std::wstring&)> link) {
        const int position = list.positions[column];
        if (position >= 0) table[position] = std::move(link);
    };
    if (list.mode == FIND_ROUTE) {
        add(ROUTE_IP, AddressLink(list.ipType == IPTYPE_V6 ? IPTYPE_V6 : IPTYPE_V4));
        add(ROUTE_NET, NameLink);
    } else {
        add(static_cast<int>(DispItemID::IPV4), AddressLink(IPTYPE_V4));
        add(static_cast<int>(DispItemID::NET), NameLink);
        add(static_cast<int>(DispItemID::IPV6), AddressLink(IPTYPE_V6));
    }
    return table;
}

void ExportHtml(const ResultWindow& window, const std::wstring& path) {
    SearchResultList& list = ListWithRows(window);
    const LinkTable links = MakeLinkTable(list);
    std::vector<std::string> titles;
    for (const auto& title : list.ShownTitles()) titles.push_back(HTML::EscapedAnsi(title));

    HTML::PageFile page(path);
    std::string& out = page.Buffer();
    out += HTML::PageHead();
    HTML::AppendTableRow(out, titles, true);
    const bool queried = list.ForEachRowInOrder(
        [&](const std::vector<std::wstring>& texts) {
            out += "\t<tr>\r\n";
            for (size_t i = 0; i < texts.size(); ++i) {
                out += "\t\t<td>";
                const std::wstring& text = texts[i];
                std::wstring target;
                if (!text.empty()) {
                    auto link = links.find(static_cast<int>(i));
                    if (link != links.end()) target = link->second(text);
                }
                if (target.empty()) {
                    HTML::AppendEscapedAnsi(out, text);
                } else {
                    out += "<a href=\"";
                    HTML::AppendEscapedAnsi(out, target);
                    out += "\" target=\"_blank\">";
                    HTML::AppendEscapedAnsi(out, text);
                    out += "</a>";
                }
                out += "</td>\r\n";
            }
            out += "\t</tr>\r\n";
            page.Flush();
            return true;
        },
        true);
    if (!queried) throw std::wstring(L"データベース処理に失敗しました。");
    out += HTML::PageFoot();
    page.Finish();
}

}  // namespace RESULTLIST
