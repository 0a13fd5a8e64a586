// WHOIS queries against a server on 127.0.0.1: the server of the domain,
// the decoding of its answer, the limits and the failures a user sees.

#include <gtest/gtest.h>

#include "WhoisServer.h"
#include "foundation/StringUtil.h"
#include "tools/cmd/Iso2022Jp.h"
#include "tools/cmd/WhoisWorker.h"

using namespace TESTS;

namespace {

struct Answer {
    std::wstring output;
    std::wstring error;
    DWORD elapsed;
};

Answer Ask(const std::wstring& argument) {
    WORKER::WhoisWorker job(argument);
    const DWORD start = GetTickCount();
    job.exec();
    EXPECT_TRUE(job.WaitDone(20000));
    return {job.GetOutput(), job.ErrorText(), GetTickCount() - start};
}

// "日本語のドメイン" in ISO-2022-JP.
const std::string kIsoJapanese = "\x1b$BF|K\\8l$N%I%a%$%s\x1b(B";

}  // namespace

TEST(Iso2022Jp, KnownTextsDecode) {
    struct Case {
        std::string bytes;
        std::wstring text;
    };
    const Case cases[] = {
        {"abc", L"abc"},
        {kIsoJapanese, L"日本語のドメイン"},
        {"Registrant: \x1b$B3t<02q<R\x1b(B Example\r\n", L"Registrant: 株式会社 Example\r\n"},
        {"\x1b(I12\x1b(B", L"ｱｲ"},
        {"\x0e" "12" "\x0f" "x", L"ｱｲx"},
        {"\x1b$B!!\x1b(J\\", L"　\\"},
    };
    for (const Case& c : cases) EXPECT_EQ(CMD::DecodeIso2022Jp(c.bytes), c.text) << c.bytes;
    EXPECT_EQ(CMD::Iso2022JpToShiftJis("\x1b$BF|\x1b(B"), "\x93\xfa");
}

TEST(WhoisWorker, TheServerOfTheDomainIsAskedAndItsAnswerDecoded) {
    // .jp answers in UTF-8, the others in ISO-2022-JP; lone "\n" becomes
    // "\r\n" and an existing "\r\n" stays single.
    {
        WhoisServer server({STRING::ToUtf8(L"ドメイン情報: [登録者名] 株式会社\n") + "line2\r\n"});
        auto endpoint = std::make_shared<LoopbackWhois>(server.Port());
        WhoisEndpointScope scope(endpoint);
        const Answer answer = Ask(L"-h Example.JP");
        EXPECT_EQ(answer.output, L"ドメイン情報: [登録者名] 株式会社\r\nline2\r\n");
        EXPECT_EQ(answer.error, L"");
        EXPECT_EQ(endpoint->servers, (std::vector<std::wstring>{L"jp.whois-servers.net"}));
        EXPECT_EQ(server.Requests(), (std::vector<std::string>{"Example.JP\r\n"}));
    }
    {
        WhoisServer server({"Domain: " + kIsoJapanese + "\n"});
        auto endpoint = std::make_shared<LoopbackWhois>(server.Port());
        WhoisEndpointScope scope(endpoint);
        const Answer answer = Ask(L"-h EXAMPLE.COM");
        EXPECT_EQ(answer.output, L"Domain: 日本語のドメイン\r\n");
        EXPECT_EQ(endpoint->servers, (std::vector<std::wstring>{L"com.whois-servers.net"}));
        EXPECT_EQ(server.Requests(), (std::vector<std::string>{"EXAMPLE.COM\r\n"}));
    }
}

TEST(WhoisWorker, AnAnswerOverTheLimitKeepsItsWholePieces) {
    // Six pieces of 12,000 bytes: the sixth would pass 65,534 bytes.
    std::vector<std::string> pieces;
    for (int i = 0; i < 6; ++i) pieces.push_back(std::string(11999, static_cast<char>('a' + i)) + "\n");
    WhoisServer server(pieces);
    WhoisEndpointScope scope(std::make_shared<LoopbackWhois>(server.Port()));
    const Answer answer = Ask(L"-h example.net");
    std::wstring expected;
    for (int i = 0; i < 5; ++i) expected += std::wstring(11999, static_cast<wchar_t>(L'a' + i)) + L"\r\n";
    EXPECT_EQ(answer.output.size(), expected.size());
    EXPECT_EQ(answer.output, expected);
}

TEST(WhoisWorker, FailuresAreToldAndLeaveNoOutput) {
    const std::wstring serverError = L"WHOIS検索サーバの設定に失敗しました。";
    for (const wchar_t* argument : {L"example.jp", L"-h 192.168.0.1", L"-h localhost", L"-h a b.jp", L"-h "}) {
        const Answer answer = Ask(argument);
        EXPECT_EQ(answer.error, serverError) << argument;
        EXPECT_EQ(answer.output, L"") << argument;
    }
    // A refused connection: the code and its reason.
    WhoisEndpointScope scope(std::make_shared<LoopbackWhois>(WhoisServer::ClosedPort()));
    const Answer answer = Ask(L"-h example.org");
    EXPECT_EQ(answer.error, L"エラーコード : 10061 \r\nアクセスを拒否されました。");
    EXPECT_EQ(answer.output, L"");
    EXPECT_EQ(CMD::WhoisConnectErrorText(10065), L"エラーコード : 10065 \r\nホストまでの経路が見つかりません。");
    EXPECT_EQ(CMD::WhoisConnectErrorText(10050), L"エラーコード : 10050 \r\n接続に失敗しました。");
}

TEST(WhoisWorker, AServerThatNeverClosesEndsByTimeOutOrStop) {
    WhoisServer server({"partial answer\n"}, false);
    {
        // The time-out: what arrived is kept and the wait is told.
        WhoisEndpointScope scope(std::make_shared<LoopbackWhois>(server.Port(), 800));
        const Answer answer = Ask(L"-h example.org");
        EXPECT_EQ(answer.output, L"partial answer\r\n");
        EXPECT_EQ(answer.error, L"エラーコード : 10060 \r\n接続がタイムアウトしました。");
        EXPECT_LT(answer.elapsed, 5000u);
    }
    {
        // The stop: the query ends at once, without a message.
        WhoisEndpointScope scope(std::make_shared<LoopbackWhois>(server.Port()));
        WORKER::WhoisWorker job(L"-h example.org");
        job.exec();
        EXPECT_FALSE(job.WaitDone(500));
        const DWORD start = GetTickCount();
        job.Stop();
        EXPECT_TRUE(job.WaitDone(2000));
        EXPECT_LT(GetTickCount() - start, 1000u);
        EXPECT_EQ(job.ErrorText(), L"");
    }
}
