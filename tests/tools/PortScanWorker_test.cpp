#include <gtest/gtest.h>

#include <map>
#include <mutex>

#include "ScanServers.h"
#include "tools/portscan/PortScanDriver.h"
#include "tools/portscan/PortScanWorker.h"

namespace {

bool UnderWine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

std::shared_ptr<PORTSCAN::ScanTargets> Targets(std::vector<SOCKADDR_INET> addresses, std::vector<unsigned> ports) {
    auto targets = std::make_shared<PORTSCAN::ScanTargets>();
    targets->addresses = std::move(addresses);
    targets->ports = std::move(ports);
    return targets;
}

struct Probe {
    PortScanResult result;
    ULONGLONG ms = 0;
    int reports = 0;
};

// Runs one job on this thread.
Probe RunJob(const SOCKADDR_INET& address, unsigned port, bool tcp, bool udp, unsigned timeoutMs) {
    TESTS::SocketLayer layer;
    Probe probe;
    WORKER::PortScanWorker job([&](const PortScanResult& r) { probe.result = r, ++probe.reports; }, 0, 0,
                               Targets({address}, {port}), tcp, udp, timeoutMs);
    const ULONGLONG start = GetTickCount64();
    job.exec();
    probe.ms = GetTickCount64() - start;
    EXPECT_TRUE(job.IsDone());
    return probe;
}

}  // namespace

TEST(PortScanWorker, TcpListenersAreOpenAtOnceUnusedPortsClosedAtOnce) {
    TESTS::ScanListener plain(AF_INET, false), banner(AF_INET, true), v6(AF_INET6, false);
    struct Case {
        const char* name;
        int family;
        unsigned port;
        int tcp;
    } cases[] = {
        {"listener", AF_INET, plain.port, 1},
        {"listener with a banner", AF_INET, banner.port, 1},
        {"IPv6 listener", AF_INET6, v6.port, 1},
        {"unused port", AF_INET, TESTS::FreePort(SOCK_STREAM), 0},
        {"unused IPv6 port", AF_INET6, TESTS::FreePort(SOCK_STREAM, AF_INET6), 0},
    };
    for (const auto& c : cases) {
        const Probe probe = RunJob(TESTS::LoopbackAddress(c.family), c.port, true, false, 3000);
        EXPECT_EQ(probe.result.tcp, c.tcp) << c.name;
        EXPECT_EQ(probe.result.udp, 2) << c.name;
        EXPECT_EQ(probe.reports, 1) << c.name;
        EXPECT_LT(probe.ms, 1000u) << c.name << ": the answer, not the time-out, decides";
    }
    EXPECT_STREQ(PORTSCAN::MarkText(1), L"○");
    EXPECT_STREQ(PORTSCAN::MarkText(0), L"×");
    EXPECT_STREQ(PORTSCAN::MarkText(2), L"－");
}

TEST(PortScanWorker, UdpEchoIsOpenAndTcpOffReadsNotProbed) {
    TESTS::UdpEcho echo(AF_INET);
    const Probe probe = RunJob(TESTS::LoopbackAddress(AF_INET), echo.port, false, true, 2000);
    EXPECT_EQ(probe.result.tcp, 2);
    EXPECT_EQ(probe.result.udp, 1);
    EXPECT_LT(probe.ms, 1000u);
    EXPECT_EQ(echo.received.load(), 1);
}

TEST(PortScanWorker, ClosedUdpPortFollowsTheReceiveError) {
    const unsigned port = TESTS::FreePort(SOCK_DGRAM);
    // Wine reports no port-unreachable answer: silence reads as open.
    const Probe quiet = RunJob(TESTS::LoopbackAddress(AF_INET), port, false, true, 300);
    if (UnderWine()) {
        EXPECT_EQ(quiet.result.udp, 1);
        EXPECT_GE(quiet.ms, 250u);
    }
    // As Windows answers: the reset of the unreachable answer, at once.
    struct Case {
        int error;
        int udp;
    } cases[] = {{WSAECONNRESET, 0}, {WSAETIMEDOUT, 1}, {WSAENETUNREACH, 0}};
    for (const auto& c : cases) {
        SYSTEM::ScopedSlot<PORTSCAN::UdpReceiveSlot> seam(
            [&](SOCKET, char*, int, SOCKADDR_INET*, int*, int& error) {
                error = c.error;
                return SOCKET_ERROR;
            });
        const Probe probe = RunJob(TESTS::LoopbackAddress(AF_INET), port, false, true, 3000);
        EXPECT_EQ(probe.result.udp, c.udp) << c.error;
        EXPECT_LT(probe.ms, 1000u) << c.error;
    }
}

TEST(PortScanWorker, AJobCancelledInTheQueueNeverRunsAndIsDone) {
    TESTS::ScanListener listener(AF_INET, false);
    auto targets = Targets({TESTS::LoopbackAddress(AF_INET)}, {listener.port, listener.port});
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<int> reports{0};
    auto report = [&](const PortScanResult&) {
        ++reports;
        WaitForSingleObject(release, 5000);
    };
    TESTS::SocketLayer layer;
    {
        SYSTEM::ThreadPool pool(1);
        WORKER::PortScanWorker running(report, 0, 0, targets, true, false, 1000);
        WORKER::PortScanWorker queued(report, 1, 0, targets, true, false, 1000);
        pool.Push(&running);
        pool.Push(&queued);
        while (reports.load() == 0) Sleep(5);
        pool.CancelAll();
        EXPECT_EQ(queued.Wait(0), WAIT_OBJECT_0) << "done as soon as it is cancelled";
        SetEvent(release);
        EXPECT_EQ(running.Wait(5000), WAIT_OBJECT_0);
        EXPECT_EQ(running.Result().tcp, 1) << "a running probe finishes";
        EXPECT_EQ(queued.Result().tcp, 2);
    }
    EXPECT_EQ(reports.load(), 1);
    CloseHandle(release);
}

namespace {

class Collector : public PortScanSink {
public:
    void Result(const PortScanResult& r) override {
        {
            std::lock_guard<std::mutex> hold(lock);
            results[{r.hostIndex, r.portIndex}] = r;
        }
        if (block) WaitForSingleObject(block, INFINITE);
    }
    size_t Count() {
        std::lock_guard<std::mutex> hold(lock);
        return results.size();
    }
    void Posting(int, int) override { ++postings; }
    void Finished(const PortScanOutcome& o) override {
        outcome = o;
        ++finished;
    }
    std::mutex lock;
    std::map<std::pair<int, int>, PortScanResult> results;
    std::atomic<int> postings{0};
    std::atomic<int> finished{0};
    PortScanOutcome outcome;
    HANDLE block = nullptr;
};

}  // namespace

TEST(PortScanDriver, EveryHostAndPortIsProbedOnceWithoutMoreThreadsThanJobs) {
    TESTS::ScanListener v4(AF_INET, true), v6(AF_INET6, false);
    const unsigned closed = TESTS::FreePort(SOCK_STREAM);
    Collector sink;
    PortScanParameters p;
    p.targets = Targets({TESTS::LoopbackAddress(AF_INET), TESTS::LoopbackAddress(AF_INET6)}, {v4.port, v6.port, closed});
    p.threads = 100;
    p.intervalMs = 1;
    PortScanDriver driver(sink, p);
    driver.StartPool();
    EXPECT_EQ(driver.PoolThreads(), 6u);
    driver.Run();
    driver.WaitAll();
    EXPECT_EQ(driver.Posted(), 6u);
    EXPECT_EQ(driver.Completed(), 6u);
    ASSERT_EQ(sink.results.size(), 6u);
    EXPECT_EQ((sink.results[std::make_pair(0, 0)].tcp), 1);
    EXPECT_EQ((sink.results[std::make_pair(0, 1)].tcp), 0);
    EXPECT_EQ((sink.results[std::make_pair(1, 1)].tcp), 1);
    EXPECT_EQ((sink.results[std::make_pair(1, 2)].tcp), 0);
}

TEST(PortScanDriver, CancelEndsTheRunWithTheResultsSoFar) {
    TESTS::ScanListener listener(AF_INET, false);
    Collector sink;
    sink.block = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    PortScanParameters p;
    p.targets = Targets({TESTS::LoopbackAddress(AF_INET)}, std::vector<unsigned>(50, listener.port));
    p.threads = 2;
    p.intervalMs = 5;
    {
        PortScanRun run(sink, p);
        while (sink.Count() < 2) Sleep(5);
        run.Cancel();
        SetEvent(sink.block);
        run.Join();
        EXPECT_TRUE(run.IsFinished());
    }
    EXPECT_EQ(sink.finished.load(), 1);
    EXPECT_TRUE(sink.outcome.cancelled);
    EXPECT_FALSE(sink.outcome.failed);
    EXPECT_LT(sink.outcome.posted, 50u);
    EXPECT_LE(sink.results.size(), sink.outcome.posted);
    CloseHandle(sink.block);
}

TEST(PortScanDriver, APoolThatCannotStartEndsTheRunAsFailed) {
    Collector sink;
    PortScanParameters p;
    p.targets = Targets({TESTS::LoopbackAddress(AF_INET)}, {1, 2, 3});
    SYSTEM::ScopedSlot<SYSTEM::ThreadPool::ThreadSetupSlot> noThreads([](unsigned index) { return index < 1; });
    {
        PortScanRun run(sink, p);
        run.Join();
    }
    EXPECT_EQ(sink.finished.load(), 1);
    EXPECT_TRUE(sink.outcome.failed);
    EXPECT_EQ(sink.outcome.posted, 0u);
    EXPECT_TRUE(sink.results.empty());
}

TEST(PortScanDriver, DestroyingARunningRunCancelsAndJoinsIt) {
    TESTS::ScanListener listener(AF_INET, false);
    Collector sink;
    PortScanParameters p;
    p.targets = Targets({TESTS::LoopbackAddress(AF_INET)}, std::vector<unsigned>(2000, listener.port));
    p.threads = 4;
    p.intervalMs = 1;
    const ULONGLONG start = GetTickCount64();
    {
        PortScanRun run(sink, p);
        Sleep(20);
    }
    EXPECT_EQ(sink.finished.load(), 1);
    EXPECT_LT(GetTickCount64() - start, 5000u);
}
