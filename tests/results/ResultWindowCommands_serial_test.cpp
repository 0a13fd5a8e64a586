// The command prompt of a result row gets only an address or a host name.

#include <gtest/gtest.h>

#include "results/SearchResultDlg.h"

TEST(ResultWindowCommands, CommandPromptTakesOnlyAddressesAndHostNames) {
    struct Case {
        const wchar_t* host;
        bool tracert;
        const wchar_t* arguments;  // null: refused
    } cases[] = {
        {L"10.0.0.1", false, L"/K \"ping 10.0.0.1\""},
        {L"10.0.0.1,10.0.0.2", true, L"/K \"tracert 10.0.0.1\""},
        {L"fe80::1", false, L"/K \"ping fe80::1\""},
        {L"pc01.example", false, L"/K \"ping pc01.example\""},
        {L"pc01\" & calc & \"", false, nullptr},
        {L"host;calc", false, nullptr},
        {L"pc'01", false, nullptr},
        {L"a b", false, nullptr},
        {L"", false, nullptr},
    };
    for (const auto& c : cases) {
        std::wstring arguments;
        EXPECT_EQ(SearchResultDlg::CommandPromptArguments(c.host, c.tracert, arguments), c.arguments != nullptr)
            << c.host;
        EXPECT_EQ(arguments, c.arguments ? c.arguments : L"") << c.host;
    }
}
