// The command runner's jobs and its worker against fakes of the system's
// programs and a recording window.

#include <gtest/gtest.h>

#include <deque>
#include <mutex>
#include <thread>

#include "FakeCommands.h"
#include "WhoisServer.h"
#include "foundation/CommandRunner.h"
#include "tools/cmd/CmdWorker.h"
#include "tools/cmd/CommandForm.h"
#include "tools/cmd/CommandWoker.h"

using namespace TESTS;

namespace {

// The window as the worker sees it: the output and the history as texts,
// the boxes answered from a list.
class RecordingView : public CMD::CommandView {
public:
    int HistoryCount() override {
        std::lock_guard<std::mutex> lock(_mutex);
        return static_cast<int>(history.size());
    }
    void DeleteHistory(int index) override {
        std::lock_guard<std::mutex> lock(_mutex);
        history.erase(history.begin() + index);
    }
    void AppendHistory(const std::wstring& line) override {
        std::lock_guard<std::mutex> lock(_mutex);
        history.push_back(line);
    }
    void SelectHistory(int index) override {
        std::lock_guard<std::mutex> lock(_mutex);
        selections.push_back(index);
    }
    std::wstring OutputText() override {
        std::lock_guard<std::mutex> lock(_mutex);
        return output;
    }
    void RemoveOutputHead(size_t chars) override {
        std::lock_guard<std::mutex> lock(_mutex);
        output.erase(0, chars);
    }
    void AppendOutput(const std::wstring& text) override {
        std::lock_guard<std::mutex> lock(_mutex);
        output += text;
        longest = std::max(longest, output.size());
    }
    int Ask(const std::wstring& text, UINT) override {
        std::lock_guard<std::mutex> lock(_mutex);
        boxes.push_back(text);
        if (answers.empty()) return IDOK;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::vector<std::wstring> Boxes() {
        std::lock_guard<std::mutex> lock(_mutex);
        return boxes;
    }

    std::vector<std::wstring> history;
    std::vector<int> selections;
    std::wstring output;
    size_t longest = 0;
    std::vector<std::wstring> boxes;
    std::deque<int> answers;

private:
    std::mutex _mutex;
};

// One run of the worker on a thread of its own, as the window runs it.
struct WorkerRun {
    WorkerRun(const std::vector<std::wstring>& names, const std::vector<std::wstring>& args, RecordingView& view,
        int mode = 0) {
        std::vector<std::wstring> lines;
        for (size_t i = 0; i < names.size(); ++i) lines.push_back(CMD::FullCommandLine(names[i], args[i]));
        worker = std::make_unique<WORKER::CommandWoker>(names, lines, args, view, mode);
        thread = std::thread([this] { worker->exec(); });
    }
    ~WorkerRun() { Join(); }
    // False when the run has not ended within the time.
    bool Join(DWORD limitMs = 30000) {
        if (!thread.joinable()) return true;
        if (!worker->DoneEvent() || WaitForSingleObject(worker->DoneEvent(), limitMs) != WAIT_OBJECT_0) {
            worker->Stop();
            thread.join();
            return false;
        }
        thread.join();
        return true;
    }
    std::unique_ptr<WORKER::CommandWoker> worker;
    std::thread thread;
};

std::wstring Lines(int from, int to) {
    std::wstring text;
    for (int i = from; i <= to; ++i) text += L"行" + std::to_wstring(i) + L"：応答しました。\r\n";
    return text;
}

}  // namespace

TEST(CmdWorker, AFakesOutputAndExitCodeAreReadBackIntact) {
    FakeCommands fakes({L"route"});
    const std::wstring text = L"ルート テーブル\r\nｶﾀｶﾅ 表示\r\n" + Lines(1, 400);
    fakes.Record(L"route", text, 3);
    WORKER::CmdWorker job(CMD::FullCommandLine(L"ROUTE", L"PRINT"));
    job.exec();
    // Read while it runs: a full pipe would hold the child up.
    std::wstring output;
    for (int i = 0; i < 1000 && !job.WaitDone(20); ++i) output = job.GetOutput();
    ASSERT_TRUE(job.WaitDone(0));
    output = job.GetOutput();
    EXPECT_EQ(output, text);
    DWORD code = 0;
    ASSERT_TRUE(job.GetExitCode(code));
    EXPECT_EQ(code, 3u);
    EXPECT_NE(fakes.Commands().find(L"PRINT"), std::wstring::npos);
}

TEST(CmdWorker, ACommandThatCannotStartEndsAtOnceWithTheReason) {
    // A program the system folder lacks is not looked for anywhere else.
    WORKER::CmdWorker job(L"CORVALE_NO_SUCH_COMMAND host1");
    job.exec();
    EXPECT_TRUE(job.WaitDone(0));
    EXPECT_EQ(job.StartError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(job.GetOutput(), SYSTEM::SystemErrorText(ERROR_FILE_NOT_FOUND) + L"\r\n");
    EXPECT_FALSE(job.GetOutput().empty());
}

TEST(CmdWorker, DestroyingOrStoppingAJobEndsItsChild) {
    FakeCommands fakes({L"route"});
    fakes.Record(L"route", L"待機中\r\n");
    fakes.NeverEnds(L"route");
    DWORD pid = 0;
    {
        WORKER::CmdWorker job(CMD::FullCommandLine(L"ROUTE", L"PRINT"));
        job.exec();
        pid = fakes.WaitStarted(L"route");
        ASSERT_NE(pid, 0u);
        EXPECT_FALSE(job.WaitDone(300));
        EXPECT_FALSE(FakeCommands::ProcessEnded(pid));
        job.Stop();
        EXPECT_TRUE(job.WaitDone(0));
        EXPECT_EQ(job.GetOutput(), L"待機中\r\n");  // what it printed stays
    }
    EXPECT_TRUE(FakeCommands::ProcessEnded(pid));
}

TEST(CommandWoker, OutputBeyondTheLimitKeepsItsNewestLines) {
    FakeCommands fakes({L"tracert"});
    // About 100,000 characters in one burst.
    const std::wstring text = Lines(1, 7000);
    ASSERT_GT(text.size(), 100000u);
    fakes.Record(L"tracert", text);
    RecordingView view;
    view.output = Lines(1, 100);  // an earlier run's output
    {
        WorkerRun run({L"TRACERT"}, {L"host1"}, view);
        ASSERT_TRUE(run.Join());
    }
    EXPECT_LT(view.longest, CMD::kMaxOutputChars);
    EXPECT_LT(view.output.size(), CMD::kMaxOutputChars);
    EXPECT_GT(view.output.size(), 20000u);
    // The newest lines, whole.
    const std::wstring tail = L"行7000：応答しました。\r\n";
    EXPECT_EQ(view.output.substr(view.output.size() - tail.size()), tail);
    EXPECT_EQ(view.output.find(L"行1："), std::wstring::npos);
    EXPECT_EQ(view.output.substr(0, 1), L"行");
    EXPECT_TRUE(view.Boxes().empty());
    EXPECT_EQ(view.history, (std::vector<std::wstring>{L"TRACERT host1"}));
}

TEST(CommandWoker, OutputCutKeepsWholeLines) {
    struct Case {
        size_t output, added;
        bool fits;
    };
    std::wstring line(99, L'x');
    line += L"\n";
    for (const Case& c : {Case{100, 100, true}, Case{29900, 99, true}, Case{29900, 200, true}, Case{0, 30100, true}}) {
        std::wstring output, added;
        for (size_t i = 0; i < c.output / 100; ++i) output += line;
        for (size_t i = 0; i < c.added / 100; ++i) added += line;
        size_t head = 0, drop = 0;
        EXPECT_EQ(CMD::FitOutput(output, added, head, drop), c.fits);
        EXPECT_LT(output.size() - head + added.size() - drop, CMD::kMaxOutputChars);
        EXPECT_EQ(head % 100, 0u);
        EXPECT_EQ(drop % 100, 0u);
    }
    // One line longer than the limit cannot be shown.
    size_t head = 0, drop = 0;
    EXPECT_FALSE(CMD::FitOutput(L"", std::wstring(30000, L'y'), head, drop));
}

TEST(CommandWoker, CancellingAskedAndAnsweredEndsTheChildOrGoesOn) {
    FakeCommands fakes({L"route"});
    fakes.Record(L"route", L"待機中\r\n");
    fakes.NeverEnds(L"route");
    // No: the command goes on; the second request, Yes: it ends.
    RecordingView view;
    view.answers = {IDNO, IDYES, IDOK};
    WorkerRun run({L"ROUTE"}, {L"PRINT"}, view);
    const DWORD pid = fakes.WaitStarted(L"route");
    ASSERT_NE(pid, 0u);
    run.worker->Cancel();
    for (int i = 0; i < 100 && view.Boxes().empty(); ++i) Sleep(20);
    Sleep(700);
    EXPECT_FALSE(run.worker->IsDone());
    EXPECT_FALSE(FakeCommands::ProcessEnded(pid));
    run.worker->Cancel();
    ASSERT_TRUE(run.Join(10000));
    EXPECT_TRUE(FakeCommands::ProcessEnded(pid));
    const std::wstring question =
        L"実行中のコマンドをキャンセルしますか？\n（確認中に処理が終了した場合はキャンセルできません）";
    EXPECT_EQ(view.Boxes(), (std::vector<std::wstring>{question, question, L"現在実行中のコマンドをキャンセルしました。"}));
    EXPECT_NE(view.output.find(L"待機中"), std::wstring::npos);
    // Between runs no job is current: the worker counts as done.
    EXPECT_TRUE(run.worker->IsDone());
    EXPECT_EQ(run.worker->Wait(0), static_cast<DWORD>(WAIT_OBJECT_0));
}

TEST(CommandWoker, AllEntriesRunInTurnAndACancelAsksAboutTheRest) {
    FakeCommands fakes({L"route", L"tracert"});
    fakes.Record(L"tracert", L"トレース完了\r\n");
    fakes.Record(L"route", L"待機中\r\n");
    fakes.NeverEnds(L"route");
    {
        // Mode 2 runs every entry; the entries go into the history.
        RecordingView view;
        WorkerRun run({L"TRACERT", L"HOSTNAME", L"TRACERT"}, {L"a", L"", L"b"}, view, 2);
        ASSERT_TRUE(run.Join());
        EXPECT_EQ(view.history, (std::vector<std::wstring>{L"TRACERT a", L"HOSTNAME ", L"TRACERT b"}));
        EXPECT_EQ(view.selections, (std::vector<int>{1, 2}));
        EXPECT_TRUE(view.Boxes().empty());
    }
    {
        // A cancel with entries left: "all following?" No, "this one?" Yes:
        // the next entry runs.
        RecordingView view;
        view.answers = {IDNO, IDYES, IDOK};
        WorkerRun run({L"ROUTE", L"TRACERT"}, {L"PRINT", L"c"}, view, 2);
        ASSERT_NE(fakes.WaitStarted(L"route"), 0u);
        run.worker->Cancel();
        ASSERT_TRUE(run.Join(10000));
        EXPECT_EQ(view.Boxes().at(0), L"以降全てのコマンド実行をキャンセルしますか？");
        EXPECT_EQ(view.Boxes().at(2), L"現在実行中のコマンドをキャンセルしました。");
        EXPECT_EQ(view.history.back(), L"TRACERT c");
        EXPECT_NE(view.output.find(L"トレース完了"), std::wstring::npos);
    }
    {
        // Yes to "all following?": the run ends there.
        RecordingView view;
        view.answers = {IDYES, IDOK, IDOK};
        WorkerRun run({L"ROUTE", L"TRACERT"}, {L"PRINT", L"c"}, view, 2);
        ASSERT_NE(fakes.WaitStarted(L"route"), 0u);
        run.worker->Cancel();
        ASSERT_TRUE(run.Join(10000));
        EXPECT_EQ(view.Boxes(), (std::vector<std::wstring>{L"以降全てのコマンド実行をキャンセルしますか？",
                                                           L"現在実行中のコマンドをキャンセルしました。",
                                                           L"以降全てのコマンド実行をキャンセルしました。"}));
        EXPECT_EQ(view.history, (std::vector<std::wstring>{L"ROUTE PRINT"}));
    }
}

TEST(CommandWoker, TheHistoryKeepsAtMostOneHundredAndOneEntries) {
    FakeCommands fakes({L"tracert"});
    fakes.Record(L"tracert", L"");
    RecordingView view;
    for (int i = 0; i < 101; ++i) view.history.push_back(L"PING " + std::to_wstring(i));
    {
        WorkerRun run({L"TRACERT", L"TRACERT"}, {L"x", L"y"}, view, 2);
        ASSERT_TRUE(run.Join());
    }
    EXPECT_EQ(view.history.size(), 101u);
    EXPECT_EQ(view.history.front(), L"PING 2");
    EXPECT_EQ(view.history.back(), L"TRACERT y");
    // The entry shown as running follows the list's shift.
    EXPECT_EQ(view.selections, (std::vector<int>{0}));
}

TEST(CommandWoker, AProgramThatIsMissingIsReportedAtOnceAndStopEndsARunWithoutQuestions) {
    {
        RecordingView view;
        const DWORD start = GetTickCount();
        WorkerRun run({L"CORVALE_NO_SUCH_COMMAND"}, {L"host1"}, view);
        ASSERT_TRUE(run.Join());
        EXPECT_LT(GetTickCount() - start, 2000u);
        EXPECT_EQ(view.output,
                  L"CORVALE_NO_SUCH_COMMAND host1\r\n" + SYSTEM::SystemErrorText(ERROR_FILE_NOT_FOUND) + L"\r\n");
    }
    FakeCommands fakes({L"route"});
    fakes.Record(L"route", L"待機中\r\n");
    fakes.NeverEnds(L"route");
    RecordingView view;
    WorkerRun run({L"ROUTE", L"ROUTE"}, {L"PRINT", L"PRINT"}, view, 2);
    const DWORD pid = fakes.WaitStarted(L"route");
    ASSERT_NE(pid, 0u);
    run.worker->Stop();
    ASSERT_TRUE(run.Join(5000));
    EXPECT_TRUE(FakeCommands::ProcessEnded(pid));
    EXPECT_TRUE(view.Boxes().empty());
    EXPECT_EQ(view.history.size(), 1u);
}

TEST(CommandWoker, AWhoisEntryShowsTheAnswerAndItsFailure) {
    WhoisServer server({"Domain Information:\n[Domain Name] EXAMPLE.JP\n"});
    TESTS::WhoisEndpointScope scope(std::make_shared<TESTS::LoopbackWhois>(server.Port()));
    {
        RecordingView view;
        WorkerRun run({L"WHOIS"}, {L"-h example.jp"}, view);
        ASSERT_TRUE(run.Join());
        EXPECT_EQ(view.output, L"WHOIS -h example.jp\r\nDomain Information:\r\n[Domain Name] EXAMPLE.JP\r\n");
        EXPECT_TRUE(view.Boxes().empty());
    }
    {
        // A failure is told once the entry has ended.
        RecordingView view;
        WorkerRun run({L"WHOIS"}, {L"-h 127.0.0.1"}, view);
        ASSERT_TRUE(run.Join());
        EXPECT_EQ(view.Boxes(), (std::vector<std::wstring>{L"WHOIS検索サーバの設定に失敗しました。"}));
        EXPECT_EQ(view.output, L"WHOIS -h 127.0.0.1\r\n");
    }
}

TEST(CommandWoker, AWhoisEntryWhoseThreadCannotStartEndsWithTheReasonAndTheRunGoesOn) {
    WhoisServer server({"Domain Information:\n"});
    TESTS::WhoisEndpointScope scope(std::make_shared<TESTS::LoopbackWhois>(server.Port()));
    // The first query finds no thread to run on; the second does.
    int starts = 0;
    SYSTEM::ScopedSlot<WORKER::WhoisWorker::ThreadStartSlot> noThread([&starts] { return ++starts > 1; });
    RecordingView view;
    WorkerRun run({L"WHOIS", L"WHOIS"}, {L"-h example.jp", L"-h example.co.jp"}, view, 2);
    ASSERT_TRUE(run.Join());
    EXPECT_EQ(starts, 2);
    EXPECT_EQ(view.output, L"WHOIS -h example.jp\r\n" + SYSTEM::SystemErrorText(ERROR_NOT_ENOUGH_MEMORY) +
                               L"\r\n\r\nWHOIS -h example.co.jp\r\nDomain Information:\r\n");
    EXPECT_FALSE(SYSTEM::SystemErrorText(ERROR_NOT_ENOUGH_MEMORY).empty());
    EXPECT_TRUE(view.Boxes().empty());
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST(CommandWoker, AWhoisServerThatNeverClosesIsCancelled) {
    WhoisServer server({"partial\n"}, false);
    TESTS::WhoisEndpointScope scope(std::make_shared<TESTS::LoopbackWhois>(server.Port()));
    RecordingView view;
    view.answers = {IDYES, IDOK};
    WorkerRun run({L"WHOIS"}, {L"-h example.com"}, view);
    Sleep(800);
    const DWORD start = GetTickCount();
    run.worker->Cancel();
    ASSERT_TRUE(run.Join(5000));
    EXPECT_LT(GetTickCount() - start, 3000u);
    EXPECT_EQ(view.Boxes().back(), L"現在実行中のコマンドをキャンセルしました。");
}
