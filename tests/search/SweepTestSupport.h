#pragma once
// The ping sweep tests' scopes and rows: IPv4 ranges as the sweep takes
// them, and what a list holds after a sweep.

#include <winsock2.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "foundation/StringUtil.h"
#include "results/ResultTestSupport.h"
#include "results/SearchResultList.h"
#include "settings/DisplayItems.h"

namespace TESTS {

inline uint32_t V4(const char* text) {
    in_addr a{};
    inet_pton(AF_INET, text, &a);
    return a.S_un.S_addr;
}

// [first, last] as the sweep's half-open range.
inline std::pair<uint32_t, uint32_t> Range(const char* first, const char* last) {
    return {V4(first), htonl(ntohl(V4(last)) + 1)};
}

// Address -> ICMP text of every stored row of the list; a host with two
// rows fails the test.
inline std::map<std::wstring, std::wstring> IcmpByAddress(RESULTLIST::SearchResultList& list) {
    std::vector<std::map<int, std::wstring>> rows;
    EXPECT_TRUE(list.QueryRow({}, rows));
    std::map<std::wstring, std::wstring> out;
    for (auto& row : rows) {
        EXPECT_FALSE(out.count(row[C(DispItemID::IPV4)])) << "row twice: " << STRING::ToUtf8(row[0]);
        out[row[C(DispItemID::IPV4)]] = row[C(DispItemID::ICMP)];
    }
    return out;
}

}  // namespace TESTS
