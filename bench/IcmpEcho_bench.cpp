// The raw-socket echo engine against one IcmpSendEcho call per address:
// 127.0.0.1 to 127.0.255.254 (65,534 loopback addresses) at 16, 64 and 256
// threads; replies per second and lost replies for each.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <icmpapi.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include "BenchClock.h"
#include "ServiceEcho.h"
#include "net/IcmpEcho.h"

namespace {

constexpr ULONG kFirst = 0x7F000001;  // 127.0.0.1
ULONG kLast = 0x7F00FFFE;             // 127.0.255.254 (an argument may shorten the sweep)
constexpr DWORD kTimeoutMs = 2000;

struct Outcome {
    long replies = 0;
    long lost = 0;
    double seconds = 0;
};

// Runs `ping` for every address on `threads` threads; ping answers whether
// a reply came.
Outcome Sweep(int threads, const std::function<std::function<bool(ULONG)>()>& makePinger) {
    std::atomic<ULONG> next{kFirst};
    std::atomic<long> replies{0}, lost{0};
    BenchClock clock;
    std::vector<std::thread> pool;
    for (int i = 0; i < threads; ++i)
        pool.emplace_back([&] {
            auto ping = makePinger();
            for (;;) {
                ULONG a = next++;
                if (a > kLast) return;
                if (ping(htonl(a))) ++replies;
                else ++lost;
            }
        });
    for (auto& t : pool) t.join();
    return {replies.load(), lost.load(), clock.Seconds()};
}

void Print(const char* what, int threads, const Outcome& o) {
    std::printf("%-14s %3d threads: %8.0f replies/s, %ld replies, %ld lost\n", what, threads, o.replies / o.seconds,
                o.replies, o.lost);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) kLast = kFirst + std::strtoul(argv[1], nullptr, 10) - 1;
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);

    // Echo replies that reached the engine's socket, matched or not.
    struct ReplyCounter : IP::ICMPEcho4::Observer {
        void OnRequest(const sockaddr_in&, const IP::ICMPMessage&) override {}
        void OnPacket(const char* data, unsigned length) override {
            if (length >= 28 && data[9] == IPPROTO_ICMP && static_cast<UCHAR>(data[(data[0] & 0x0F) * 4]) == 0) ++seen;
        }
        std::atomic<long> seen{0};
    } counter;
    std::atomic<long>& seen = counter.seen;
    for (int threads : {16, 64, 256}) {
        seen = 0;
        // As a sweep does: the engine lives for the sweep only, so it does
        // not read the other method's traffic.
        auto* engine = IP::ICMPEcho4::Attach();
        if (!engine->HasSocket()) {
            std::printf("echo engine: no raw ICMP socket (administrative rights needed)\n");
            return 1;
        }
        engine->AddObserver(&counter);
        Outcome raw = Sweep(threads, [engine] {
            return [engine](ULONG a) {
                in_addr addr;
                addr.s_addr = a;
                return engine->SendEcho(addr, kTimeoutMs) == 0;
            };
        });
        Print("echo engine", threads, raw);
        engine->RemoveObserver(&counter);
        IP::ICMPEcho4::Detach();
        std::printf("%-14s %3d threads: %ld echo replies reached the socket\n", "echo engine", threads, seen.load());
        Outcome service = Sweep(threads, [] { return ServiceEchoSender(kTimeoutMs); });
        Print("IcmpSendEcho", threads, service);
    }
    WSACleanup();
    return 0;
}
