#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/portscan/PortList.h"

namespace {

struct ParseCase {
    std::wstring text;
    int code;
    std::vector<int> ports;  // checked only when the code is 0
};

std::wstring Repeat(const std::wstring& piece, int times) {
    std::wstring out;
    for (int i = 0; i < times; ++i) out += (i ? L"," : L"") + piece;
    return out;
}

}  // namespace

TEST(ParsePortRange, AcceptedTextsGiveTheirPortsInTextOrder) {
    const ParseCase cases[] = {
        {L"80", 0, {80}},
        {L"20-22, 80", 0, {20, 21, 22, 80}},
        {L"80,80", 0, {80, 80}},
        {L"8 0", 0, {80}},
        {L" 1 - 3 , 0 ", 0, {1, 2, 3, 0}},
        {L"0", 0, {0}},
        {L"65535", 0, {65535}},
        {L"443,22", 0, {443, 22}},
    };
    for (const auto& c : cases) {
        std::vector<int> ports;
        EXPECT_EQ(ParsePortRange(c.text, ports), c.code) << c.text.c_str();
        if (c.code == 0) {
            EXPECT_EQ(ports, c.ports) << c.text.c_str();
        }
    }
}

TEST(ParsePortRange, RefusedTexts) {
    const ParseCase cases[] = {
        {L"", 1, {}},        {L",", 1, {}},      {L"80,", 1, {}},         {L",80", 1, {}},
        {L"80,,81", 1, {}},  {L"-80", 1, {}},    {L"80-", 1, {}},         {L"1-2-3", 1, {}},
        {L"0-2-3", 1, {}},   {L"22-20", 1, {}},  {L" 3 - 1 , 0 ", 1, {}},  {L"8a", 1, {}},          {L"80\t", 1, {}},
        {L"８０", 1, {}},     {L"65536", 2, {}},  {L"0-70000", 2, {}},     {L"70000-1", 2, {}},
        // Numbers that a 32-bit conversion would wrap into small ports.
        {L"4294967376", 2, {}}, {L"99999999999999999999", 2, {}}, {L"1-4294967297", 2, {}},
    };
    for (const auto& c : cases) {
        std::vector<int> ports;
        EXPECT_EQ(ParsePortRange(c.text, ports), c.code) << c.text.c_str();
    }
}

TEST(ParsePortRange, AppendsToTheCallersPorts) {
    std::vector<int> ports{7};
    EXPECT_EQ(ParsePortRange(L"9-10", ports), 0);
    EXPECT_EQ(ports, (std::vector<int>{7, 9, 10}));
}

TEST(ParsePortRange, TextEndsAtAnEmbeddedNul) {
    std::vector<int> ports;
    EXPECT_EQ(ParsePortRange(std::wstring(L"80\0garbage", 10), ports), 0);
    EXPECT_EQ(ports, (std::vector<int>{80}));
}

TEST(ParsePortRange, HugeExpansionsAreRefusedInsteadOfExhaustingMemory) {
    std::vector<int> ports;
    EXPECT_EQ(ParsePortRange(Repeat(L"0-65535", 16), ports), 0);
    EXPECT_EQ(ports.size(), 16u * 65536u);
    ports.clear();
    EXPECT_EQ(ParsePortRange(Repeat(L"0-65535", 1000), ports), 1);
    EXPECT_LT(ports.size(), 17u * 65536u);
}

TEST(PortsToText, SortsRemovesDuplicatesAndJoinsRuns) {
    struct Case {
        std::vector<int> ports;
        std::wstring text;
        std::vector<int> after;
    };
    const Case cases[] = {
        {{1, 2, 3, 5}, L"1-3,5", {1, 2, 3, 5}},
        {{22, 80, 443}, L"22,80,443", {22, 80, 443}},
        {{7}, L"7", {7}},
        {{}, L"", {}},
        {{443, 80, 22, 80}, L"22,80,443", {22, 80, 443}},
        {{5, 4, 2, 1}, L"1-2,4-5", {1, 2, 4, 5}},
        {{0, 65535}, L"0,65535", {0, 65535}},
        // Only the first ten ports are written.
        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, L"0-9", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    };
    for (auto c : cases) {
        std::wstring text = L"old";
        EXPECT_EQ(PortsToText(c.ports, text), 0);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(c.ports, c.after);
    }
}

TEST(PortsToText, ValuesOutsidePortRangeGiveCode2AndNoText) {
    for (std::vector<int> ports : {std::vector<int>{80, 65536}, std::vector<int>{-1, 80}}) {
        std::wstring text = L"old";
        EXPECT_EQ(PortsToText(ports, text), 2);
        EXPECT_EQ(text, L"");
    }
}

TEST(PortsToText, TextParsesBackToTheSamePorts) {
    std::vector<int> ports{1024, 21, 22, 23, 80, 8080, 8081, 0, 65535};
    std::wstring text;
    ASSERT_EQ(PortsToText(ports, text), 0);
    std::vector<int> back;
    ASSERT_EQ(ParsePortRange(text, back), 0);
    EXPECT_EQ(back, ports);
}

TEST(CheckTypedPorts, CodesBecomeTheUsersMessages) {
    struct Case {
        std::wstring text;
        bool lenient;
        bool ok;
        std::wstring error;
    };
    const Case cases[] = {
        {L"", true, true, L""},
        {L"", false, false, L"正しい形式でポートを指定してください。"},
        {L"80,", true, false, L"正しい形式でポートを指定してください。"},
        {L"65536", false, false, L"ポート範囲は0～65535です。"},
        {L"80,80", false, true, L""},
        {L"0-9", false, true, L""},
        {L"0-10", false, false, L"最大ポート数は10です。"},
        {L"0-65535", false, false, L"最大ポート数は10です。"},
        {L"0-9,9,0", false, true, L""},
    };
    for (const auto& c : cases) {
        std::wstring error;
        EXPECT_EQ(CheckTypedPorts(c.text, c.lenient, error), c.ok) << c.text.c_str();
        EXPECT_EQ(error, c.error) << c.text.c_str();
    }
}
