// The port scan of 127.0.0.1:1-65535 over TCP with 16 listeners: the driver
// and its probe jobs alone, the same through the port scan window (rows
// stored and listed), and beside them the ceiling of this machine: a plain
// loop of non-blocking connects on 100 threads.
//
//   PortScan_bench.exe [ports]     (default 65535)

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "BenchClock.h"
#include "TestFrame.h"
#include "foundation/SqliteDb.h"
#include "net/PortProbe.h"
#include "resources/portscan_ids.h"
#include "tools/portscan/PortScanDriver.h"
#include "tools/portscan/PortscanDlg.h"

namespace {

constexpr unsigned kThreads = 100;
constexpr unsigned kTimeoutMs = 1000;
constexpr unsigned kIntervalMs = 1;

SOCKADDR_INET Loopback(unsigned short port = 0) {
    SOCKADDR_INET sa{};
    sa.Ipv4.sin_family = AF_INET;
    sa.Ipv4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.Ipv4.sin_port = htons(port);
    return sa;
}

class Listener {
public:
    Listener() {
        _socket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        SOCKADDR_INET sa = Loopback();
        bind(_socket, reinterpret_cast<sockaddr*>(&sa), sizeof(sockaddr_in));
        listen(_socket, SOMAXCONN);
        int length = sizeof(sa);
        getsockname(_socket, reinterpret_cast<sockaddr*>(&sa), &length);
        port = ntohs(sa.Ipv4.sin_port);
        _thread = std::thread([this] {
            for (;;) {
                SOCKET c = accept(_socket, nullptr, nullptr);
                if (c == INVALID_SOCKET) return;
                closesocket(c);
            }
        });
    }
    ~Listener() {
        closesocket(_socket);
        _thread.join();
    }
    unsigned short port = 0;

private:
    SOCKET _socket;
    std::thread _thread;
};

double PeakMiB() {
    PROCESS_MEMORY_COUNTERS pmc{};
    pmc.cb = sizeof(pmc);
    GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof(pmc));
    return double(pmc.PeakWorkingSetSize) / (1024.0 * 1024.0);
}

class CountingSink : public PortScanSink {
public:
    explicit CountingSink(const std::set<unsigned>& open, const std::vector<unsigned>& ports) : _open(open), _ports(ports) {}
    void Result(const PortScanResult& r) override {
        const bool expected = _open.count(_ports[static_cast<size_t>(r.portIndex)]) != 0;
        if ((r.tcp == 1) != expected) ++misclassified;
        ++results;
    }
    void Posting(int, int) override {}
    void Finished(const PortScanOutcome&) override {}
    std::atomic<long> results{0};
    std::atomic<long> misclassified{0};

private:
    const std::set<unsigned>& _open;
    const std::vector<unsigned>& _ports;
};

// The plain loop: 100 threads take the next port and make one non-blocking
// connect each.
double Ceiling(unsigned count, const std::set<unsigned>& open, long& wrong) {
    std::atomic<unsigned> next{1};
    std::atomic<long> misses{0};
    BenchClock clock;
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (unsigned port = next++; port <= count; port = next++) {
                const bool isOpen =
                    IP::ProbeTcpPort(Loopback(static_cast<unsigned short>(port)), kTimeoutMs) == IP::PortState::Open;
                if (isOpen != (open.count(port) != 0)) ++misses;
            }
        });
    }
    for (auto& t : threads) t.join();
    wrong = misses;
    return count / clock.Seconds();
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    unsigned count = 65535;
    if (const char* n = std::getenv("PORT_SCAN_PORTS")) count = static_cast<unsigned>(std::clamp(std::atol(n), 1L, 65535L));
    if (argc > 1) count = static_cast<unsigned>(std::clamp(std::atol(argv[1]), 1L, 65535L));
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    std::vector<std::unique_ptr<Listener>> listeners;
    std::set<unsigned> open;
    for (int i = 0; i < 16; ++i) {
        listeners.push_back(std::make_unique<Listener>());
        if (listeners.back()->port <= count) open.insert(listeners.back()->port);
    }
    std::vector<unsigned> ports;
    for (unsigned p = 1; p <= count; ++p) ports.push_back(p);

    long ceilingWrong = 0;
    const double ceiling = Ceiling(count, open, ceilingWrong);
    std::printf("port scan ceiling   %5u ports: %8.0f ports/s (plain loop, %u threads), %ld misclassified\n", count,
                ceiling, kThreads, ceilingWrong);

    double driverRate = 0;
    {
        CountingSink sink(open, ports);
        PortScanParameters p;
        auto targets = std::make_shared<PORTSCAN::ScanTargets>();
        targets->addresses = {Loopback()};
        targets->ports = ports;
        p.targets = targets;
        p.threads = kThreads;
        p.intervalMs = kIntervalMs;
        p.timeoutMs = kTimeoutMs;
        BenchClock clock;
        {
            PortScanRun run(sink, p);
            run.Join();
        }
        const double wall = clock.Seconds();
        driverRate = count / wall;
        std::printf("port scan driver    %5u ports: %8.0f ports/s, wall %.2f s, peak %.1f MiB, %ld results, "
                    "%ld misclassified\n",
                    count, driverRate, wall, PeakMiB(), sink.results.load(), sink.misclassified.load());
        std::printf("driver / ceiling: %.0f%%\n", 100.0 * driverRate / ceiling);
    }

    {
        if (!SYSTEM::SqliteDb::Instance(L"")->IsReady()) {
            std::printf("port scan window: result database not available\n");
            return 1;
        }
        TestFrame frame;
        auto window = std::make_unique<PortscanDlg>();
        if (!window->RegistMdiChild(GetModuleHandleW(nullptr), frame.Client(), L"IDD_PSC", L"ポートスキャン",
                                    IDD_PORTSCAN, &PortscanDlg::DialogProc, 0, true, &frame)) {
            std::printf("port scan window: not created\n");
            return 1;
        }
        PumpMessages(20);
        std::vector<int> intPorts(ports.begin(), ports.end());
        BenchClock clock;
        window->StartScan({L"127.0.0.1"}, {L""}, intPorts, 1, 0, kTimeoutMs, kThreads, kIntervalMs, 0);
        while (window->IsBusy()) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
            if (window->IsBusy()) MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        }
        const double wall = clock.Seconds();
        const auto rows = window->Rows();
        long wrong = 0;
        for (const auto& row : rows) {
            const bool isOpen = row[3] == L"○";
            if (isOpen != (open.count(static_cast<unsigned>(_wtoi(row[2].c_str()))) != 0)) ++wrong;
        }
        SYSTEM::SqliteDb::ResultSet rs;
        SYSTEM::SqliteDb::Instance(L"")->Query(L"SELECT count(*) FROM portscan_result", rs);
        const double rate = count / wall;
        std::printf("port scan window    %5u ports: %8.0f ports/s, wall %.2f s, peak %.1f MiB, %zu rows listed, "
                    "%ls stored, %ld misclassified\n",
                    count, rate, wall, PeakMiB(), rows.size(), rs.rows.empty() ? L"?" : rs.rows[0][0].c_str(), wrong);
        std::printf("window / driver: %.0f%%\n", 100.0 * rate / driverRate);
    }
    listeners.clear();
    WSACleanup();
    return 0;
}
