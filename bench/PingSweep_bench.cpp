// The ping sweep over loopback into a real result window (256 threads, no
// pause between echoes, no names, no ARP), against ceilings over the same
// addresses: IcmpSendEcho from 64 threads, the raw-socket echo engine alone
// with 256 callers, and a plain raw-socket loop with 1,024 echoes in flight.
// Prints addresses per second, wall time, peak memory, rows listed and hosts
// missed.
//
// Addresses: the first argument or PING_SWEEP_ADDRESSES (default 4094,
// from 127.0.0.1; 65534 is the whole of 127.0.0.1-127.0.255.254).
// PING_SWEEP_ONLY=sweep|service|engine|loop runs one measure alone;
// PING_SWEEP_STAGES=1 prints where the sweep threads spend their time.
// Over another range (the sparse sweep benchmark runs it over its namespace
// hosts): PING_SWEEP_FIRST (first address), PING_SWEEP_TIMEOUT (ms, 2000),
// PING_SWEEP_INTERVAL (ms, 0) and PING_SWEEP_THREADS (256) for the sweep and
// the engine.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <icmpapi.h>
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstring>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "BenchClock.h"
#include "ServiceEcho.h"
#include "TestFrame.h"
#include "results/ResultSchema.h"
#include "foundation/SqliteDb.h"
#include "foundation/StringUtil.h"
#include "net/IcmpEcho.h"
#include "results/SearchResultDlg.h"
#include "results/SearchResultList.h"
#include "search/IcmpEchoSearcher.h"
#include "search/SearchProgressDialog.h"
#include "settings/DisplayItems.h"

namespace {

ULONG kFirst = 0x7F000001;  // 127.0.0.1
DWORD kTimeoutMs = 2000;
ULONG g_count = 4094;
DWORD g_interval = 0;
int g_threads = 256;

unsigned long EnvNumber(const char* name, unsigned long otherwise) {
    const char* text = std::getenv(name);
    return text && *text ? std::strtoul(text, nullptr, 10) : otherwise;
}

double PeakMiB() {
    PROCESS_MEMORY_COUNTERS pmc{};
    pmc.cb = sizeof(pmc);
    GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof(pmc));
    return double(pmc.PeakWorkingSetSize) / (1024.0 * 1024.0);
}

// Runs `ping` for every address on `threads` threads; the addresses per second.
double Ceiling(int threads, const std::function<std::function<bool(ULONG)>()>& makePinger, long& lost) {
    std::atomic<ULONG> next{0};
    std::atomic<long> missed{0};
    BenchClock clock;
    std::vector<std::thread> pool;
    for (int i = 0; i < threads; ++i)
        pool.emplace_back([&] {
            auto ping = makePinger();
            for (ULONG i = next++; i < g_count; i = next++)
                if (!ping(htonl(kFirst + i))) ++missed;
        });
    for (auto& t : pool) t.join();
    lost = missed.load();
    return g_count / clock.Seconds();
}

// A plain raw-socket loop: one thread sends, keeping up to `window` echoes
// in flight, another reads every reply; the addresses per second.
double RawLoop(int window, long& lost) {
    SOCKET s = socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
    if (s == INVALID_SOCKET) return 0;
    int buffer = 4 * 1024 * 1024;
    setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&buffer), sizeof(buffer));
    u_long nonBlocking = 1;
    ioctlsocket(s, FIONBIO, &nonBlocking);
    const USHORT id = htons(0x5A5A);
    std::vector<std::atomic<bool>> answered(g_count);
    std::atomic<long> replies{0};
    std::atomic<bool> done{false};
    BenchClock clock;
    std::thread reader([&] {
        char data[1500];
        while (!done) {
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(s, &readable);
            timeval tv{0, 100000};
            if (select(0, &readable, nullptr, nullptr, &tv) <= 0) continue;
            for (int n; (n = recvfrom(s, data, sizeof(data), 0, nullptr, nullptr)) >= 28;) {
                const auto* p = reinterpret_cast<const UCHAR*>(data) + (data[0] & 0x0F) * 4;
                USHORT pid, seq;
                std::memcpy(&pid, p + 4, 2);
                std::memcpy(&seq, p + 6, 2);
                if (p[0] != 0 || pid != id) continue;
                const ULONG i = ntohs(seq);
                if (i < g_count && !answered[i].exchange(true)) ++replies;
            }
        }
    });
    for (ULONG i = 0; i < g_count; ++i) {
        // Lost replies would hold the window shut: it opens again after a
        // time-out without progress.
        for (ULONGLONG since = GetTickCount64(); static_cast<long>(i) - replies.load() >= window;) {
            if (GetTickCount64() - since > kTimeoutMs) break;
            Sleep(0);
        }
        IP::ICMPMessage m{};
        m.type = 8;
        m.identifier = id;
        m.sequence = htons(static_cast<USHORT>(i));
        m.data = 1;
        m.checksum = IP::IcmpChecksum(&m, sizeof(m));
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(kFirst + i);
        sendto(s, reinterpret_cast<const char*>(&m), sizeof(m), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
    }
    const ULONGLONG end = GetTickCount64() + kTimeoutMs;
    while (replies.load() < static_cast<long>(g_count) && GetTickCount64() < end) Sleep(1);
    const double seconds = clock.Seconds();
    done = true;
    reader.join();
    closesocket(s);
    lost = static_cast<long>(g_count) - replies.load();
    return g_count / seconds;
}

std::array<int, 16> Columns() {
    std::array<int, 16> p;
    p.fill(-1);
    int i = 0;
    for (auto c : {DispItemID::IPV4, DispItemID::NET, DispItemID::IPV6, DispItemID::MAC, DispItemID::MAKER,
                   DispItemID::ICMP, DispItemID::DATE})
        p[static_cast<int>(c)] = i++;
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) g_count = std::strtoul(argv[1], nullptr, 10);
    else if (const char* n = std::getenv("PING_SWEEP_ADDRESSES")) g_count = std::strtoul(n, nullptr, 10);
    g_count = std::clamp<ULONG>(g_count, 1, 65534);
    if (const char* first = std::getenv("PING_SWEEP_FIRST")) {
        in_addr a{};
        if (InetPtonA(AF_INET, first, &a) == 1) kFirst = ntohl(a.s_addr);
    }
    kTimeoutMs = static_cast<DWORD>(EnvNumber("PING_SWEEP_TIMEOUT", kTimeoutMs));
    g_interval = static_cast<DWORD>(EnvNumber("PING_SWEEP_INTERVAL", g_interval));
    g_threads = static_cast<int>(std::clamp<unsigned long>(EnvNumber("PING_SWEEP_THREADS", 256), 1, 1024));
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    if (!RESULTLIST::CreateResultSchema()) {
        std::printf("ping sweep: result database not available\n");
        return 1;
    }
    // A statement to try on the store first (e.g. a PRAGMA), as text.
    if (const char* pragma = std::getenv("BENCH_PRAGMA")) {
        const bool ok = SYSTEM::SqliteDb::Instance(L"")->Execute(STRING::FromUtf8(pragma));
        std::printf("ping sweep: %s: %s\n", pragma, ok ? "ok" : "failed");
    }

    // PING_SWEEP_ONLY=sweep|service|engine|loop runs that one measure alone
    // (to watch one of them from outside, e.g. the wine server's load).
    const char* only = std::getenv("PING_SWEEP_ONLY");
    auto runs = [only](const char* what) { return !only || std::strcmp(only, what) == 0; };
    double sweepRate = 0;
    if (runs("sweep")) {
        TestFrame frame;
        std::unique_ptr<SearchResultDlg> window = std::make_unique<SearchResultDlg>(100, L"検索結果1");
        if (!window->RegistMdiChild(GetModuleHandleW(nullptr), frame.Client(), L"IDD_MAN", L"検索結果1",
                                    SearchResultDlg::kTemplate, &SearchResultDlg::DialogProc, 310, true, &frame)) {
            std::printf("ping sweep: no result window\n");
            return 1;
        }
        PumpMessages(20);
        RESULTLIST::SearchResultList* list = window->List();
        list->mode = RESULTLIST::FIND_PING;
        list->InitColumns(Columns(), RESULTLIST::DispItemTitles());

        PingSearchSettings settings;
        settings.resultWindow = window.get();
        settings.pingTimeOut = kTimeoutMs;
        settings.pingInterval = g_interval;
        settings.threadMax = g_threads;
        settings.dns = false;
        settings.arp = false;
        // PING_SWEEP_STAGES=1: where the sweep threads spend their time.
        SEARCH::SweepStageTimes stages;
        const bool measureStages = std::getenv("PING_SWEEP_STAGES") != nullptr;
        if (measureStages) IcmpEchoSearcher<in_addr>::stageTimes = &stages;
        // With the progress dialog, as the program runs it.
        SEARCH::Services services;
        services.progress = std::make_shared<ProgressDialogRunner>();
        auto searcher = std::make_unique<IcmpEchoSearcher<in_addr>>(in_addr{}, settings, services);
        searcher->scope = {{htonl(kFirst), htonl(kFirst + g_count)}};
        BenchClock clock;
        searcher->start();
        const double wall = clock.Seconds();
        searcher.reset();
        IcmpEchoSearcher<in_addr>::stageTimes = nullptr;
        PumpMessages(20);
        sweepRate = g_count / wall;
        if (measureStages) {
            for (int s = 0; s < SEARCH::SweepStageTimes::kStages; ++s) {
                const uint64_t passes = stages.passes[s].load();
                const double total = SEARCH::SweepStageTimes::Seconds(stages.ticks[s].load());
                std::printf("  stage %-10s %8llu passes, %9.2f thread-s, %8.3f ms each\n",
                            SEARCH::SweepStageTimes::StageName(s), static_cast<unsigned long long>(passes), total,
                            passes ? 1000.0 * total / passes : 0.0);
            }
        }

        std::set<std::wstring> listed;
        long rows = 0;
        std::vector<std::map<int, std::wstring>> stored;
        list->QueryRow({}, stored);
        for (auto& row : stored) {
            ++rows;
            listed.insert(row[static_cast<int>(DispItemID::IPV4)]);
        }
        long missed = 0;
        for (ULONG i = 0; i < g_count; ++i) {
            in_addr a{};
            a.s_addr = htonl(kFirst + i);
            wchar_t text[32];
            InetNtopW(AF_INET, &a, text, 32);
            if (!listed.count(text)) ++missed;
        }
        std::printf("ping sweep     %5lu addresses: %8.0f addresses/s, wall %.2f s, peak %.1f MiB, %ld rows, %ld missed\n",
                    g_count, sweepRate, wall, PeakMiB(), rows, missed);
        std::fflush(stdout);
        window.reset();
        PumpMessages(20);
    }

    long lost = 0;
    double service = 0, raw = 0, loop = 0;
    if (runs("service")) {
        service = Ceiling(64, [] { return ServiceEchoSender(kTimeoutMs); }, lost);
        std::printf("IcmpSendEcho   64 threads:  %8.0f addresses/s, %ld lost\n", service, lost);
        std::fflush(stdout);
    }
    if (runs("engine")) {
        auto* engine = IP::ICMPEcho4::Attach();
        if (!engine->HasSocket()) {
            std::printf("echo engine: no raw ICMP socket (administrative rights needed)\n");
            return 1;
        }
        raw = Ceiling(g_threads, [engine] {
            return [engine](ULONG a) {
                in_addr addr;
                addr.s_addr = a;
                return engine->SendEcho(addr, kTimeoutMs) == 0;
            };
        }, lost);
        IP::ICMPEcho4::Detach();
        std::printf("echo engine  %4d in flight: %8.0f addresses/s, %ld lost\n", g_threads, raw, lost);
        std::fflush(stdout);
    }
    if (runs("loop")) {
        loop = RawLoop(1024, lost);
        std::printf("raw loop     1024 in flight: %8.0f addresses/s, %ld lost\n", loop, lost);
    }
    const double ceiling = std::max({service, raw, loop});
    if (sweepRate > 0 && ceiling > 0) std::printf("ping sweep / faster ceiling: %.0f%%\n", 100.0 * sweepRate / ceiling);
    WSACleanup();
    return 0;
}
