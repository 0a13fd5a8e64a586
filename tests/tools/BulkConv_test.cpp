// The bulk address conversion's run without a window: which texts count as
// addresses, the golden copy of a CP932 file through recorded lookups, a
// very long line, the files it refuses, and a cancel.

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "net/FakeNbtstat.h"
#include "net/FakeResolver.h"
#include "TestSupport.h"
#include "foundation/ProgramState.h"
#include "search/FakeProgress.h"
#include "tools/bulkconv/AddressScan.h"
#include "tools/bulkconv/ConvContext.h"

using BULKCONV::Outcome;

namespace {

constexpr UINT kCp932 = 932;

std::vector<std::string> Found(const std::string& line) {
    std::vector<std::string> out;
    for (const auto& span : BULKCONV::ScanAddresses(line, kCp932)) out.push_back(line.substr(span.offset, span.length));
    return out;
}

std::string Cp932(const std::wstring& text) {
    int size = WideCharToMultiByte(kCp932, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(kCp932, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

// The PTR query name of an IPv4 address text.
std::wstring ReverseName(const std::wstring& ipv4) {
    std::vector<std::wstring> parts;
    size_t pos = 0;
    for (size_t dot; (dot = ipv4.find(L'.', pos)) != std::wstring::npos; pos = dot + 1)
        parts.push_back(ipv4.substr(pos, dot - pos));
    parts.push_back(ipv4.substr(pos));
    std::wstring out;
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) out += *it + L".";
    return out + L"in-addr.arpa";
}

struct BulkConvRun : testing::Test {
    std::shared_ptr<TESTS::FakeResolver> fake = std::make_shared<TESTS::FakeResolver>();
    TESTS::ScopedResolver scoped{fake};
    TESTS::FakeNbtstat nbtstat;  // no NetBIOS names: the lookups ask the fake resolver
    TESTS::TempDir dir;
    std::shared_ptr<TESTS::FakeProgressSink> sink = std::make_shared<TESTS::FakeProgressSink>();

    void Name(const std::wstring& ipv4, const std::wstring& name, DWORD delayMs = 0) {
        fake->reverse[ReverseName(ipv4)] = {delayMs, {name}};
    }
};

}  // namespace

TEST(BulkConvScan, TakesWholeValidAddressesOnly) {
    const struct {
        const char* line;
        std::vector<std::string> found;
    } cases[] = {
        {"a 10.0.0.1 b 10.0.0.1", {"10.0.0.1", "10.0.0.1"}},
        {"1.2.3.256 999.1.1.1 1.2.3.4.5 01.2.3.4x", {}},
        {"std::string Class::b foo::1 12:34:56 00:11:22:33:44:55", {}},
        {"host-10.0.0.5.example (10.0.0.6).", {"10.0.0.5", "10.0.0.6"}},
        {"fe80::1%3 [2001:db8::1]:80 ::1 ::ffff:1.2.3.4", {"fe80::1", "2001:db8::1", "::1", "::ffff:1.2.3.4"}},
        {"10.0.0.7:8080 x10.0.0.8 10.0.0.9y abc.10.0.0.10", {"10.0.0.7", "10.0.0.10"}},
        {"2001:db8::1:2:3:4:5:6:7 fe80::12345 ::g", {}},
        {"1.2.3.4.", {"1.2.3.4"}},
    };
    for (const auto& c : cases) EXPECT_EQ(Found(c.line), c.found) << c.line;
}

// A trail byte of a double-byte character is no letter: "テ" ends in "e",
// "ヅ" in "d", "ア" in "A" (each is a hex digit when read byte by byte).
// The scanner takes plain texts without asking the system's parser: its
// answer must be the parser's for every text of an address's shape.
TEST(BulkConvScan, AgreesWithTheSystemParser) {
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    const char* const texts[] = {
        "::", "::1", "1::", "1::2", "fe80::1", "2001:db8::ffff", "1:2:3:4:5:6:7:8", "1:2:3:4:5:6:7::",
        "::2:3:4:5:6:7:8", "1:2:3:4:5:6::8", "ABCD:ef01::", "1:2:3:4:5:6:7:8:9", "1:2:3:4:5:6:7", ":1::",
        "1::2::3", "12345::", "1:::2", "1::2:", "::ffff:1.2.3.4", "0.0.0.0", "1.2.3.4", "255.255.255.255",
        "256.1.1.1", "1.2.3.1000", "01.2.3.4", "1.2.3.04", "1..3.4", "1.2.3.4.",
    };
    for (const char* text : texts) {
        const std::wstring wide(text, text + std::strlen(text));
        unsigned char address[16];
        const bool dotted = std::strchr(text, ':') == nullptr;
        const bool parsed = InetPtonW(dotted ? AF_INET : AF_INET6, wide.c_str(), address) == 1;
        EXPECT_EQ(BULKCONV::IsAddressText(text), parsed) << text;
    }
    WSACleanup();
}

TEST(BulkConvScan, ReadsDoubleByteCharactersWhole) {
    EXPECT_EQ(Found(Cp932(L"テ10.0.0.2 ヅ::2 ア10.0.0.3、")), (std::vector<std::string>{"10.0.0.2", "::2", "10.0.0.3"}));
    // Read as single bytes, the same text would be words around the addresses.
    EXPECT_TRUE(Found(Cp932(L"テ10.0.0.2")).size() == 1 && Found("e10.0.0.2").empty());
}

TEST_F(BulkConvRun, ConvertsTheSampleToTheGoldenCopy) {
    Name(L"10.0.0.1", L"alpha.example.jp");
    Name(L"10.0.0.7", L"web.example.jp");
    Name(L"10.0.0.5", L"10.0.0.5.example.net");  // a name that holds its address
    Name(L"10.0.0.2", L"two.example.jp");
    Name(L"10.0.0.3", L"ホスト三", 30);
    Name(L"10.0.0.6", L"last.example.jp");
    fake->reverse[L"1.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.8.b.d.0.1.0.0.2.ip6.arpa"] = {0, {L"v6.example.jp"}};
    fake->reverse[L"1.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.8.e.f.ip6.arpa"] = {0, {L"link.example.jp"}};
    fake->reverse[L"2.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.ip6.arpa"] = {0, {L"two6.example.jp"}};

    const std::wstring source = SYSTEM::ProgramFile(L"golden\\bulkconv_source.txt");
    const std::wstring destination = dir.File(L"out.txt");
    ConvContext run(source, destination, sink, 16, kCp932, 1000);
    ASSERT_EQ(run.Run(), Outcome::Written);
    EXPECT_EQ(TESTS::ReadBytes(destination), TESTS::ReadBytes(SYSTEM::ProgramFile(L"golden\\bulkconv_expected.txt")));

    // 10.0.0.1 twice is one lookup; unnamed addresses are counted too.
    EXPECT_EQ(run.Total(), 11);
    EXPECT_EQ(run.Done(), 11);
    const auto texts = sink->Texts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front(), L"読込中...");
    EXPECT_EQ(texts.back(), L"11/11");
    EXPECT_EQ(sink->upper->GetRange(), 11);
    EXPECT_EQ(sink->upper->GetPos(), 11);
    // Nothing is left beside the destination.
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(dir.File(L"bcv*.tmp").c_str(), &found);
    EXPECT_EQ(search, INVALID_HANDLE_VALUE);
    if (search != INVALID_HANDLE_VALUE) FindClose(search);
}

// 50,000 addresses, 500 distinct (each lookup reads the adapter table to
// see whether the address is this computer's own, which takes Wine a while).
// IPv6: their lookups ask the resolver only (an IPv4 lookup also starts
// nbtstat, a process each).
TEST_F(BulkConvRun, ConvertsAMegabyteLineOf50000Addresses) {
    std::string line;
    char text[32];
    for (int i = 0; i < 50000; ++i) {
        std::snprintf(text, sizeof text, "2001:db8::%x%c", i % 500, i % 2 ? ' ' : ',');
        line += text;
    }
    line += std::string((1 << 20) - line.size(), 'x');
    fake->reverse[L"1.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.8.b.d.0.1.0.0.2.ip6.arpa"] = {0, {L"one"}};
    const std::wstring source = dir.Write(L"long.txt", line);
    const std::wstring destination = dir.File(L"long_out.txt");
    ConvContext run(source, destination, sink, 64, kCp932, 1000);
    ASSERT_EQ(run.Run(), Outcome::Written);
    EXPECT_EQ(run.Total(), 500);
    EXPECT_EQ(run.Done(), 500);
    const std::string out = TESTS::ReadBytes(destination);
    EXPECT_EQ(out.substr(0, 28), "2001:db8::0,one 2001:db8::2,");
    EXPECT_EQ(out.size(), line.size() - 100 * (std::string("2001:db8::1").size() - 3) + 2);
}

TEST_F(BulkConvRun, ReportsWhatKeepsItFromWriting) {
    const std::wstring source = dir.Write(L"in.txt", "a 10.0.0.1\r\n");
    const std::wstring none = dir.Write(L"none.txt", "no address here\r\n");
    CreateDirectoryW(dir.File(L"sub").c_str(), nullptr);
    const struct {
        std::wstring source, destination;
        Outcome outcome;
    } cases[] = {
        {dir.File(L"missing.txt"), dir.File(L"o1.txt"), Outcome::SourceFailed},
        {none, dir.File(L"o2.txt"), Outcome::NoAddress},
        {source, dir.File(L"nofolder\\o3.txt"), Outcome::DestinationFailed},
        {source, dir.File(L"sub"), Outcome::DestinationFailed},
        // The same file by another name: nothing is read into itself.
        {source, dir.File(L"IN.TXT"), Outcome::SameFile},
        {source, dir.File(L"sub\\..\\in.txt"), Outcome::SameFile},
    };
    for (const auto& c : cases) {
        ConvContext run(c.source, c.destination, sink, 4, kCp932, 500);
        EXPECT_EQ(run.Run(), c.outcome) << STRING::ToUtf8(c.destination);
        EXPECT_FALSE(BULKCONV::OutcomeMessage(c.outcome).empty());
    }
    EXPECT_EQ(TESTS::ReadBytes(source), "a 10.0.0.1\r\n");
    EXPECT_FALSE(TESTS::FileExists(dir.File(L"o1.txt")) || TESTS::FileExists(dir.File(L"o2.txt")));
    EXPECT_EQ(BULKCONV::OutcomeMessage(Outcome::SourceFailed), L"ファイルのオープンに失敗しました。");
    EXPECT_EQ(BULKCONV::OutcomeMessage(Outcome::DestinationFailed), L"ファイルの作成に失敗しました。");
}

// IPv6 addresses: an IPv4 lookup also waits for its nbtstat process.
TEST_F(BulkConvRun, CancelStopsTheLookupsAndWritesNothing) {
    std::string text;
    for (int i = 1; i <= 40; ++i) {
        // 2001:db8::<i> in hexadecimal, its PTR name nibble by nibble.
        const wchar_t* hex = L"0123456789abcdef";
        std::wstring name;
        for (int n = 0; n < 4; ++n) name += std::wstring(1, hex[(i >> (4 * n)) & 15]) + L".";
        for (int n = 0; n < 20; ++n) name += L"0.";
        fake->reverse[name + L"8.b.d.0.1.0.0.2.ip6.arpa"] = {20000, {L"slow"}};
        char address[32];
        std::snprintf(address, sizeof address, "2001:db8::%x\r\n", i);
        text += address;
    }
    const std::wstring source = dir.Write(L"in.txt", text);
    const std::wstring destination = dir.Write(L"out.txt", "old");
    ConvContext run(source, destination, sink, 8, kCp932, 30000);
    std::thread canceller([&run] {
        Sleep(300);
        run.Cancel();
    });
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(run.Run(), Outcome::Cancelled);
    canceller.join();
    // Far below one lookup's 20 s.
    EXPECT_LT(GetTickCount64() - start, 10000u);
    EXPECT_EQ(run.Done(), 0);
    EXPECT_EQ(TESTS::ReadBytes(destination), "old");
}
