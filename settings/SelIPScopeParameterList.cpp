#include "settings/SelIPScopeParameterList.h"

#include <map>

#include "foundation/StringUtil.h"
#include "net/AdapterList.h"
#include "net/AddrRange.h"
#include "net/IPAddressScopeFactory.h"
#include "settings/SectionBase.h"
#include "settings/WinsockScope.h"

void SelIPScopeParameterList::FromString(const KeyTextList& pairs) {
    const std::wstring prefix = GetKeyPrefix();
    std::map<int, IP::IPScopeRecord> numbered;
    for (const auto& [key, text] : pairs) {
        if (key.size() <= prefix.size() || key.compare(0, prefix.size(), prefix) != 0) continue;
        int n = 0;
        std::wstring number = key.substr(prefix.size());
        if (!SECTION::IsDigits(number) || !SECTION::CheckedToInt(number, n)) continue;
        auto pieces = STRING::SplitToList(text, L",");
        if (pieces.size() != 2) continue;
        std::wstring kindText = STRING::Trim(pieces.front());
        int kind = 0;
        if (!SECTION::IsDigits(kindText) || !SECTION::CheckedToInt(kindText, kind)) continue;
        numbered[n] = {kind, STRING::Trim(pieces.back())};
    }
    for (auto& [n, record] : numbered) value.push_back(std::move(record));
}

KeyTextList SelIPScopeParameterList::ToString() const {
    KeyTextList pairs;
    int n = 0;
    for (const auto& record : value)
        pairs.emplace_back(GetKeyPrefix() + std::to_wstring(++n),
                           STRING::JoinWithSeparator(std::to_wstring(record.kind), L",", record.text));
    return pairs;
}

namespace {

constexpr size_t kMaxRanges = 65536;

template <int AF>
size_t RangeCount(const std::list<IP::IPScopeRecord>& records) {
    IP::IPAddressScopeFactory<AF> scope;
    std::vector<SOCKADDR_INET> ends;
    for (const auto& r : records)
        if (IP::ParseAddrRange(AF, r.text, ends) == IP::RANGE_OK) scope.Add(r.kind, r.text);
    if constexpr (AF == AF_INET)
        return scope.GetRangeVec().size();
    else
        return scope.GetAddrSetVec(true).size();
}

}  // namespace

template <int AF>
bool SelIPScopeParameterListT<AF>::IsValid() const {
    size_t count = RangeCount<AF>(value);
    return count >= 1 && count <= kMaxRanges;
}

template class SelIPScopeParameterListT<AF_INET>;
template class SelIPScopeParameterListT<AF_INET6>;

std::wstring GetLocalNetworkText(IpType type) {
    WinsockScope winsock;
    if (!winsock.Started()) return L"";
    USHORT family = type == IPTYPE_IPV4 ? AF_INET : type == IPTYPE_IPV6 ? AF_INET6 : AF_UNSPEC;
    IP::AdapterList list(family, 15);
    if (!list.Read() || list.records.empty()) return L"";
    const auto& first = list.records.front();
    return first.addressText + L"/" + std::to_wstring(first.prefixLength);
}
