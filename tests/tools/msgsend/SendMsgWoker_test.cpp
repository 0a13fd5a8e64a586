#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "msgsend/FakeMsg.h"
#include "tools/msgsend/SendMsgWoker.h"

namespace {

const std::wstring kFailed = L"メッセージの送信に失敗しました。\n\n";

struct SendMsgFixture : testing::Test {
    TESTS::FakeMsg fake;

    std::unique_ptr<WORKER::SendMsgWoker> Run(const std::wstring& user, const std::wstring& message, int seconds = 0) {
        auto worker = std::make_unique<WORKER::SendMsgWoker>(L"host1", user, seconds, message, nullptr, fake.Path());
        worker->exec();
        return worker;
    }
};

}  // namespace

TEST_F(SendMsgFixture, ArgumentsReachTheProgramUnchanged) {
    const std::wstring message = L"会議は \"3階\" で\n15時から \\\" end\\";
    auto worker = Run(L"taro yamada", message);
    EXPECT_TRUE(worker->Succeeded()) << worker->ResultText();
    EXPECT_EQ(worker->ResultText(), L"メッセージを送信しました。");
    EXPECT_EQ(fake.Arguments(), (std::vector<std::wstring>{L"taro yamada", L"/SERVER:host1", L"/TIME:0",
                                                           L"会議は \"3階\" で\\n15時から \\\" end\\"}));
    Run(L"hanako", L"x", 600);
    EXPECT_EQ(fake.Arguments()[2], L"/TIME:600");
}

TEST(SendMsgCommandLine, EveryArgumentIsQuoted) {
    EXPECT_EQ(WORKER::SendMsgWoker::CommandLine(L"C:\\Program Files\\msg.exe", L"h", L"a b", 5, L"say \"hi\""),
              L"\"C:\\Program Files\\msg.exe\" \"a b\" \"/SERVER:h\" \"/TIME:5\" \"say \\\"hi\\\"\"");
}

TEST_F(SendMsgFixture, OutputOrAnExitCodeIsAFailure) {
    fake.SetOutput("Error 1722 getting session names\r\n");
    auto printed = Run(L"taro", L"hello");
    EXPECT_FALSE(printed->Succeeded());
    EXPECT_EQ(printed->ResultText(), kFailed + L"Error 1722 getting session names");

    fake.SetOutput("");
    fake.SetExitCode(5);
    auto exited = Run(L"taro", L"hello");
    EXPECT_FALSE(exited->Succeeded());
    EXPECT_EQ(exited->ResultText().rfind(kFailed, 0), 0u) << exited->ResultText();
    EXPECT_GT(exited->ResultText().size(), kFailed.size());
}

TEST_F(SendMsgFixture, NoProgramOrOneThatCannotStartFailsAtOnce) {
    {
        SYSTEM::ScopedSlot<SYSTEM::MsgProgramSlot> none{[] { return std::wstring(); }};
        WORKER::SendMsgWoker worker(L"host1", L"taro", 0, L"hello", nullptr, SYSTEM::MsgProgramPath());
        worker.exec();
        EXPECT_FALSE(worker.Succeeded());
        EXPECT_EQ(worker.ResultText().rfind(kFailed, 0), 0u);
        EXPECT_GT(worker.ResultText().size(), kFailed.size());
    }
    WORKER::SendMsgWoker missing(L"host1", L"taro", 0, L"hello", nullptr, fake.Path() + L".missing.exe");
    missing.exec();
    EXPECT_FALSE(missing.Succeeded());
    EXPECT_GT(missing.ResultText().size(), kFailed.size());
    EXPECT_FALSE(fake.Ran());
}

TEST_F(SendMsgFixture, CancelEndsARunningProgram) {
    fake.SetWaitMs(60000);
    WORKER::SendMsgWoker worker(L"host1", L"taro", 0, L"hello", nullptr, fake.Path());
    std::thread thread([&worker] { worker.exec(); });
    // Let the program start.
    for (int i = 0; i < 100 && !fake.Ran(); ++i) Sleep(50);
    const auto start = std::chrono::steady_clock::now();
    worker.Cancel();
    thread.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_TRUE(worker.Stopped());
    EXPECT_FALSE(worker.Succeeded());
}
