// The ping sweep's pace after a stretch of silent addresses: PingInterval
// 100, ThreadMax 10, PingTimeOut 2000 over 1,000 addresses that never answer
// and then 100 that answer at once, through the recording echo socket of the
// tests (no packet leaves). Ten threads waiting out two-second time-outs send
// five requests a second, half the pace the interval allows; once the
// answers come the threads are free at once. Prints the most requests sent
// in any stretch of the run beyond the stretch's length over the interval
// (1 for requests exactly one interval apart), beside its bound, and the
// time the answering addresses took.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "BenchClock.h"
#include "FakeEchoSocket.h"
#include "search/IcmpEchoSearcher.h"

namespace {

constexpr ULONG kFirst = 0x7F090001;  // 127.9.0.1
constexpr ULONG kSilent = 1000;
constexpr ULONG kAnswering = 100;
constexpr DWORD kInterval = 100;
constexpr int kThreads = 10;
constexpr DWORD kTimeoutMs = 2000;
// Beyond one request per interval of a stretch: the first one, and what a
// timer period's catch-up (16 ms) explains.
constexpr double kBound = 1 + 16.0 / kInterval;

std::string AddressText(ULONG hostOrder) {
    return std::to_string(hostOrder >> 24) + "." + std::to_string((hostOrder >> 16) & 0xFF) + "." +
           std::to_string((hostOrder >> 8) & 0xFF) + "." + std::to_string(hostOrder & 0xFF);
}

}  // namespace

int main() {
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    TESTS::ScopedFakeEcho echo;
    for (ULONG i = kSilent; i < kSilent + kAnswering; ++i) echo.network->answering.insert(AddressText(kFirst + i));
    PingSearchSettings settings;
    settings.pingInterval = kInterval;
    settings.threadMax = kThreads;
    settings.pingTimeOut = kTimeoutMs;
    settings.dns = false;
    settings.arp = false;
    BenchClock clock;
    {
        IcmpEchoSearcher<in_addr> searcher(in_addr{}, settings);
        searcher.scope = {{htonl(kFirst), htonl(kFirst + kSilent + kAnswering)}};
        searcher.start();
    }
    const double wall = clock.Seconds();
    ULONGLONG firstAnswering = 0, lastAnswering = 0;
    {
        std::lock_guard<std::mutex> guard(echo.network->lock);
        for (const auto& request : echo.network->requests) {
            if (!echo.network->answering.count(request.destination)) continue;
            if (!firstAnswering || request.tick < firstAnswering) firstAnswering = request.tick;
            lastAnswering = std::max(lastAnswering, request.tick);
        }
    }
    const size_t sent = echo.network->Destinations().size();
    std::pair<size_t, ULONGLONG> worst{0, 0};
    const double ahead = echo.network->MostAheadOfPace(kInterval, &worst);
    std::printf("ping pace (PingInterval %lu, ThreadMax %d, PingTimeOut %lu, %lu silent then %lu answering): "
                "most requests in a stretch beyond stretch / interval %.2f (bound %.2f; send times to the ms), "
                "%zu requests in %llu ms\n",
                static_cast<unsigned long>(kInterval), kThreads, static_cast<unsigned long>(kTimeoutMs),
                static_cast<unsigned long>(kSilent), static_cast<unsigned long>(kAnswering), ahead, kBound,
                worst.first, static_cast<unsigned long long>(worst.second));
    std::printf("  %zu requests in %.1f s; the answering addresses over %.1f s (%.1f s at one per interval)\n", sent,
                wall, (lastAnswering - firstAnswering) / 1000.0, (kAnswering - 1) * kInterval / 1000.0);
    WSACleanup();
    return 0;
}
