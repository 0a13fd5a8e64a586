// The unattended ping sweep of the whole program against two ceilings
// measured in the same run: corvale5.exe "/t" over 127.0.0.1-127.0.255.254
// (PingInterval 0, ThreadMax 256, names off): addresses per second, wall
// time, peak memory of the process and hosts missed; beside IcmpSendEcho
// from 64 threads, and a raw ICMP socket with many echoes in flight.
// A run over one address is measured first: the sweep's rate is also given
// without that fixed part of a run (start-up, windows, log, exit).
// An argument (or PING_SWEEP_ADDRESSES, as for the sweep benchmark) shortens
// the sweep to that many addresses.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <icmpapi.h>
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BenchClock.h"
#include "BenchRounds.h"
#include "foundation/ProgramState.h"

namespace {

constexpr ULONG kFirst = 0x7F000001;  // 127.0.0.1
ULONG kCount = 65534;                 // to 127.0.255.254
constexpr DWORD kTimeoutMs = 2000;

std::string AddressText(ULONG hostOrder) {
    return std::to_string(hostOrder >> 24) + "." + std::to_string((hostOrder >> 16) & 0xFF) + "." +
           std::to_string((hostOrder >> 8) & 0xFF) + "." + std::to_string(hostOrder & 0xFF);
}

std::wstring TempFolder() {
    wchar_t base[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, base);
    std::wstring folder = std::wstring(base) + L"corvale_sweep_bench_" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

// Rows of the log's blocks (lines that are neither a header nor a key line).
long LogRows(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    long rows = 0;
    std::string line;
    bool keyLine = false;
    while (std::getline(in, line)) {
        if (line.rfind("# ", 0) == 0) {
            keyLine = true;
            continue;
        }
        if (keyLine) {
            keyLine = false;
            continue;
        }
        if (!line.empty() && line != "\r") ++rows;
    }
    return rows;
}

struct ProgramRun {
    double seconds = 0;
    DWORD code = STILL_ACTIVE;
    long rows = 0;
    SIZE_T peakWorkingSet = 0, peakPagefile = 0;
    bool started = false;
};

// One unattended run of the program over `count` addresses from 127.0.0.1.
ProgramRun RunProgram(ULONG count) {
    ProgramRun run;
    const std::wstring folder = TempFolder();
    const std::wstring settings = folder + L"\\settings.ini";
    const std::wstring log = folder + L"\\sweep.log";
    {
        std::ofstream out(settings.c_str(), std::ios::binary | std::ios::trunc);
        out << "[Corvale]\r\nFindType=1\r\nThreadMax=256\r\nLineMax=256\r\n"
               "[IpSearch]\r\nIPTYPE=0\r\nDNS=0\r\nPingInterval=0\r\nPingTimeOut=2000\r\n"
               "[SearchRange]\r\nRngeIpv4_1=0,"
            << AddressText(kFirst);
        // A range's first address lies below its last; one address stands alone.
        if (count > 1) out << "-" << AddressText(kFirst + count - 1);
        out << "\r\n";
    }
    DeleteFileW(log.c_str());
    // As a scheduled task runs it: no debug trace (a trace line per step
    // would be measured instead of the sweep).
    std::wstring command = L"\"" + SYSTEM::ProgramFile(L"corvale5.exe") + L"\" /i \"" + settings + L"\" /t /f \"" +
                           folder + L"\" /l sweep.log";
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    BenchClock clock;
    if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        run.started = true;
        CloseHandle(pi.hThread);
        for (;;) {
            PROCESS_MEMORY_COUNTERS counters{};
            counters.cb = sizeof(counters);
            if (GetProcessMemoryInfo(pi.hProcess, &counters, sizeof(counters))) {
                run.peakWorkingSet = std::max(run.peakWorkingSet, counters.PeakWorkingSetSize);
                run.peakPagefile = std::max(run.peakPagefile, counters.PeakPagefileUsage);
            }
            if (WaitForSingleObject(pi.hProcess, 100) == WAIT_OBJECT_0) break;
            if (clock.Seconds() > 3000) {
                TerminateProcess(pi.hProcess, 99);
                WaitForSingleObject(pi.hProcess, 5000);
                break;
            }
        }
        run.seconds = clock.Seconds();
        GetExitCodeProcess(pi.hProcess, &run.code);
        CloseHandle(pi.hProcess);
        run.rows = LogRows(log);
    }
    DeleteFileW(settings.c_str());
    DeleteFileW(log.c_str());
    RemoveDirectoryW(folder.c_str());
    return run;
}

// One IcmpSendEcho per address from 64 threads.
double ServiceCeiling() {
    std::atomic<ULONG> next{0};
    std::atomic<long> replies{0};
    BenchClock clock;
    std::vector<std::thread> pool;
    for (int i = 0; i < 64; ++i)
        pool.emplace_back([&] {
            HANDLE handle = IcmpCreateFile();
            std::vector<BYTE> reply(sizeof(ICMP_ECHO_REPLY) + 16);
            char data[8] = "corvale";
            for (ULONG n; (n = next++) < kCount;) {
                IP_OPTION_INFORMATION options{};
                options.Ttl = 64;
                DWORD got = IcmpSendEcho(handle, htonl(kFirst + n), data, sizeof(data), &options, reply.data(),
                                         static_cast<DWORD>(reply.size()), kTimeoutMs);
                if (got > 0 && reinterpret_cast<ICMP_ECHO_REPLY*>(reply.data())->Status == IP_SUCCESS) ++replies;
            }
            IcmpCloseHandle(handle);
        });
    for (auto& t : pool) t.join();
    const double seconds = clock.Seconds();
    std::printf("ceiling IcmpSendEcho 64 threads: %.0f addresses/s, %ld replies, %ld missed\n", kCount / seconds,
                replies.load(), static_cast<long>(kCount) - replies.load());
    std::fflush(stdout);
    return kCount / seconds;
}

USHORT Checksum(const BYTE* data, size_t length) {
    unsigned long sum = 0;
    for (size_t i = 0; i + 1 < length; i += 2) sum += static_cast<unsigned long>(data[i] << 8 | data[i + 1]);
    if (length & 1) sum += static_cast<unsigned long>(data[length - 1] << 8);
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return htons(static_cast<USHORT>(~sum));
}

// A raw ICMP socket: one thread sends every echo with at most `window` in
// flight, another counts the replies.
double RawSocketCeiling(long window) {
    SOCKET s = socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
    if (s == INVALID_SOCKET) {
        std::printf("ceiling raw socket: no raw ICMP socket (%d)\n", WSAGetLastError());
        return 0;
    }
    int buffer = 8 << 20;
    setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&buffer), sizeof(buffer));
    const USHORT id = static_cast<USHORT>(GetCurrentProcessId() & 0xFFFF);
    std::vector<std::atomic<bool>> answered(kCount);
    std::atomic<long> replies{0}, sent{0};
    std::atomic<bool> stop{false};
    BenchClock clock;
    std::thread receiver([&] {
        char packet[1500];
        DWORD timeout = 200;
        setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof(timeout));
        while (!stop) {
            const int n = recv(s, packet, sizeof(packet), 0);
            if (n < 28) continue;
            const int header = (packet[0] & 0x0F) * 4;
            const BYTE* icmp = reinterpret_cast<const BYTE*>(packet + header);
            if (n < header + 8 || icmp[0] != 0) continue;
            if ((icmp[4] << 8 | icmp[5]) != id) continue;
            ULONG from = 0;
            std::memcpy(&from, packet + 12, 4);
            const ULONG index = ntohl(from) - kFirst;
            if (index < kCount && !answered[index].exchange(true)) ++replies;
        }
    });
    long expired = 0;
    BYTE echo[16] = {};
    for (ULONG n = 0; n < kCount; ++n) {
        // A full window waits for replies; lost ones free their place after
        // the time-out.
        const double waitStart = clock.Seconds();
        while (sent - replies - expired >= window) {
            if (clock.Seconds() - waitStart > kTimeoutMs / 1000.0) {
                expired = sent - replies;
                break;
            }
            Sleep(0);
        }
        echo[0] = 8;
        echo[1] = 0;
        echo[2] = echo[3] = 0;
        echo[4] = static_cast<BYTE>(id >> 8);
        echo[5] = static_cast<BYTE>(id);
        echo[6] = static_cast<BYTE>(n >> 8);
        echo[7] = static_cast<BYTE>(n);
        const USHORT sum = Checksum(echo, sizeof(echo));
        std::memcpy(echo + 2, &sum, 2);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(kFirst + n);
        sendto(s, reinterpret_cast<const char*>(echo), sizeof(echo), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
        ++sent;
    }
    const double sendSeconds = clock.Seconds();
    while (replies < static_cast<long>(kCount) && clock.Seconds() < sendSeconds + 2.0) Sleep(10);
    const double seconds = replies < static_cast<long>(kCount) ? sendSeconds : clock.Seconds();
    stop = true;
    receiver.join();
    closesocket(s);
    std::printf("ceiling raw socket %ld in flight: %.0f addresses/s, %ld replies, %ld missed\n", window,
                kCount / seconds, replies.load(), static_cast<long>(kCount) - replies.load());
    std::fflush(stdout);
    return kCount / seconds;
}

std::string Percentages(const std::vector<double>& ratios) {
    std::string text;
    for (double ratio : ratios) {
        if (!text.empty()) text += ", ";
        text += std::to_string(static_cast<int>(100.0 * ratio + 0.5)) + "%";
    }
    return text;
}

}  // namespace

// The machine's speed drifts by several per cent from one half-minute to the
// next, so a single sweep set beside a single ceiling measured a minute later
// compares two different machines. Each round runs the sweep between two
// raw-socket ceilings and compares it with their mean; the result is the
// median over the rounds (PING_SWEEP_ROUNDS, 3 by default). The IcmpSendEcho
// ceiling, always far below the raw socket here, is measured once.
int main(int argc, char** argv) {
    const char* count = argc > 1 ? argv[1] : std::getenv("PING_SWEEP_ADDRESSES");
    if (count) kCount = std::max<ULONG>(1, std::min<ULONG>(65534, std::strtoul(count, nullptr, 10)));
    int rounds = 3;
    if (const char* text = std::getenv("PING_SWEEP_ROUNDS")) rounds = std::clamp(std::atoi(text), 1, 20);
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);

    const ProgramRun one = RunProgram(1);
    if (one.started)
        std::printf("corvale5 /t run over one address: %.2f s wall, exit %lu\n", one.seconds,
                    static_cast<unsigned long>(one.code));
    const double service = ServiceCeiling();
    std::vector<double> raw{RawSocketCeiling(1024)};
    std::vector<double> whole, withoutFixed;
    for (int round = 1; round <= rounds; ++round) {
        const ProgramRun run = RunProgram(kCount);
        if (!run.started) {
            std::printf("corvale5 /t sweep: the program did not start\n");
            break;
        }
        const double rate = kCount / run.seconds;
        std::printf("round %d: corvale5 /t sweep: %lu addresses in %.1f s wall, %.0f addresses/s, exit %lu\n", round,
                    static_cast<unsigned long>(kCount), run.seconds, rate, static_cast<unsigned long>(run.code));
        std::printf("round %d: corvale5 /t sweep: %ld hosts found, %ld missed, peak working set %.1f MB, peak private "
                    "%.1f MB\n",
                    round, run.rows, static_cast<long>(kCount) - run.rows, run.peakWorkingSet / 1048576.0,
                    run.peakPagefile / 1048576.0);
        std::fflush(stdout);
        raw.push_back(RawSocketCeiling(1024));
        const double ceiling = std::max(service, (raw[raw.size() - 2] + raw.back()) / 2);
        if (ceiling <= 0) continue;
        whole.push_back(rate / ceiling);
        std::printf("round %d: higher ceiling %.0f addresses/s (raw socket before and after); sweep / ceiling: %.0f%% "
                    "over the whole run",
                    round, ceiling, 100.0 * whole.back());
        if (one.started && one.code == 0 && run.seconds > one.seconds) {
            withoutFixed.push_back(kCount / (run.seconds - one.seconds) / ceiling);
            std::printf(", %.0f%% without the one-address run", 100.0 * withoutFixed.back());
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    if (!whole.empty()) {
        std::printf("corvale5 /t sweep / higher ceiling: %.0f%% over the whole run (median of %zu rounds: %s)",
                    100.0 * Median(whole), whole.size(), Percentages(whole).c_str());
        if (!withoutFixed.empty())
            std::printf(", %.0f%% without the one-address run (%s)", 100.0 * Median(withoutFixed),
                        Percentages(withoutFixed).c_str());
        std::printf("\n");
    }
    WSACleanup();
    return 0;
}
