#include <gtest/gtest.h>

#include <string>

#include "net/HostNameCheck.h"

TEST(HostNameCheck, AcceptsNamesAndRefusesAddressesAndBadLabels) {
    const std::wstring label63(63, L'a');
    const struct {
        std::wstring name;
        bool valid;
    } cases[] = {
        {L"server01", true},
        {L"host-1.example.local", true},
        {L"server01.", true},  // a final dot adds no empty label
        {L"サーバー", true},
        {L"1.2.3", true},  // not an address
        {label63 + L".example", true},
        {label63 + L"a", false},
        {L"", false},
        {L".server", false},
        {L"a..b", false},
        {L"server..", false},
        {L"0.0.0.0", false},
        {L"10.0.0.1", false},
        {L"::1", false},
        {L"fe80::1", false},
        {L"my_host", false},
        {L"my host", false},
        {L"my\x3000host", false},
        {L"a/b", false},
        {L"a?b", false},
        {L"a:b", false},
        {L"a'b", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IP::IsValidHostName(c.name), c.valid) << testing::PrintToString(c.name);
        EXPECT_EQ(IP::IsValidHostName(c.name.c_str()), c.valid);
    }
    EXPECT_FALSE(IP::IsValidHostName(static_cast<const wchar_t*>(nullptr)));
}
