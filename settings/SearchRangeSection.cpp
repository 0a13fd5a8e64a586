#include "settings/SearchRangeSection.h"

#include <vector>

#include "foundation/StringUtil.h"
#include "net/AdapterList.h"
#include "net/AddrRange.h"
#include "settings/WinsockScope.h"

SearchRangeSection::SearchRangeSection() {
    name = L"SearchRange";
    prefixes = {L"RngeIpv4_", L"RngeIpv6_"};
    WinsockScope winsock;
    if (!winsock.Started()) return;
    adapters[0].addressText = L"192.168.0.0";
    adapters[0].prefixLength = 24;
    adapters[1].addressText = L"fe80::";
    adapters[1].prefixLength = 64;
    const USHORT families[2] = {AF_INET, AF_INET6};
    for (int i = 0; i < 2; ++i) {
        IP::AdapterList list(families[i], 15);
        if (list.Read() && !list.records.empty()) {
            adapters[i].addressText = list.records.front().addressText;
            adapters[i].prefixLength = list.records.front().prefixLength;
        }
    }
}

int SearchRangeSection::_family_index(const std::wstring& key) const {
    // The prefix and a number, leading zeros allowed.
    for (size_t i = 0; i < prefixes.size(); ++i)
        if (key.size() > prefixes[i].size() && key.compare(0, prefixes[i].size(), prefixes[i]) == 0 &&
            SECTION::IsDigits(std::wstring_view(key).substr(prefixes[i].size())))
            return static_cast<int>(i);
    return -1;
}

bool SearchRangeSection::IsKey(const std::wstring& key) const { return _family_index(key) >= 0; }

bool SearchRangeSection::IsValid(const std::wstring& key, const std::wstring& value) const {
    int index = _family_index(key);
    if (index < 0) return false;
    auto parts = STRING::SplitByChar(value, L',');
    if (parts.size() != 2) return false;
    if (parts[0].size() != 1 || !SECTION::IsDigits(parts[0]) || parts[0][0] > L'1') return false;
    std::vector<SOCKADDR_INET> ends;
    return IP::ParseAddrRange(index == 0 ? AF_INET : AF_INET6, parts[1], ends) == 0;
}

std::wstring SearchRangeSection::GetDefault(const std::wstring& key) const {
    int index = _family_index(key);
    if (index < 0) return L"";
    const auto& a = adapters[index];
    return L"0," + a.addressText + L"/" + std::to_wstring(a.prefixLength);
}
