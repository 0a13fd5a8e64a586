// The unattended ping sweep over a mostly silent /16, where a sweep's time
// is its time-outs and its pacing: corvale5.exe "/t" over
// 10.201.0.1-10.201.255.254 with a PingTimeOut of 100 ms, routed over a veth
// to a namespace made here that holds every 100th address (655 hosts) and
// drops everything else without an answer (sparse_hosts.sh), in two
// settings: the defaults (PingInterval 1, ThreadMax 256) and no pause with
// the most threads (PingInterval 0, ThreadMax 1024). Beside each, Debian's
// fping over the same range and namespaces with the same time-out, no retry
// and the same interval.
//
// Floor: max(addresses x PingInterval, addresses / ThreadMax x PingTimeOut),
// the least a sweep can take whose threads each wait for their own echo.
// Also measured in the same run, as what the machine gives a Wine program
// at the time: how fast one thread sends echo requests on one raw socket
// (every send is a trip to the wine server), how long this process takes
// to start 1,024 threads as the sweep does, and the machine's load average.
// PING_SWEEP_STAGES=1: after each setting's run, the ping sweep benchmark
// (PingSweep_bench.exe, beside this one) sweeps the same range in the same
// setting inside its own process and prints where the sweep threads spend
// their time, and the echo engine alone with as many callers.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <process.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "foundation/ProgramState.h"

namespace {

constexpr ULONG kFirst = 0x0AC90001;  // 10.201.0.1
constexpr ULONG kCount = 65534;       // to 10.201.255.254
constexpr ULONG kEvery = 100;         // the hosts: every 100th address
constexpr unsigned kTimeoutMs = 100;

std::string AddressText(ULONG hostOrder) {
    return std::to_string(hostOrder >> 24) + "." + std::to_string((hostOrder >> 16) & 0xFF) + "." +
           std::to_string((hostOrder >> 8) & 0xFF) + "." + std::to_string(hostOrder & 0xFF);
}

// The addresses that answer: 10.201.0.100, 10.201.0.200, ...
std::set<std::string> Answering() {
    std::set<std::string> out;
    for (ULONG n = kEvery; n <= kCount; n += kEvery) out.insert(AddressText((kFirst - 1) + n));
    return out;
}

std::wstring ProgramFolder() {
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring folder(self);
    return folder.substr(0, folder.rfind(L'\\'));
}

// The Unix path of a Windows path, through Wine's own conversion.
std::wstring UnixPath(const std::wstring& path) {
    using ToUnix = char*(CDECL*)(LPCWSTR);
    auto convert = reinterpret_cast<ToUnix>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!convert) return std::wstring();
    char* unix = convert(path.c_str());
    if (!unix) return std::wstring();
    std::string text(unix);
    HeapFree(GetProcessHeap(), 0, unix);
    return std::wstring(text.begin(), text.end());
}

// Runs sparse_hosts.sh (beside this program) with a command and its
// arguments, and returns what it wrote to its result file.
std::string HostsScript(const std::wstring& command, const std::wstring& arguments = L"") {
    const std::wstring folder = ProgramFolder();
    const std::wstring tag = std::to_wstring(GetCurrentProcessId() % 100000);
    const std::wstring result = folder + L"\\sparse_result_" + tag + L".txt";
    DeleteFileW(result.c_str());
    const std::wstring script = UnixPath(folder + L"\\sparse_hosts.sh");
    if (script.empty()) return "no unix path";
    // The build folders have no blanks: the paths go unquoted (start takes a
    // quoted first argument for a window title).
    std::wstring line = L"cmd.exe /c start /wait /unix " + script + L" " + command + L" " + tag + L" " +
                        UnixPath(result) + (arguments.empty() ? L"" : L" " + arguments);
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi))
        return "cmd did not start";
    WaitForSingleObject(pi.hProcess, 600000);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    // The script may still run once start has returned: up to ten minutes.
    for (int i = 0; i < 6000; ++i) {
        std::ifstream in(result.c_str(), std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!text.empty()) {
            in.close();
            DeleteFileW(result.c_str());
            DeleteFileW((result + L".log").c_str());
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
            return text;
        }
        Sleep(100);
    }
    return "no result";
}

std::wstring TempFolder() {
    wchar_t base[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, base);
    std::wstring folder = std::wstring(base) + L"corvale_sparse_bench_" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

struct ProgramRun {
    double seconds = 0;
    DWORD code = STILL_ACTIVE;
    bool started = false;
    std::set<std::string> listed;  // the range's addresses in the log
};

// One unattended run of the program over the range.
ProgramRun RunProgram(unsigned interval, unsigned threads) {
    ProgramRun run;
    const std::wstring folder = TempFolder();
    const std::wstring settings = folder + L"\\settings.ini";
    const std::wstring log = folder + L"\\sweep.log";
    {
        std::ofstream out(settings.c_str(), std::ios::binary | std::ios::trunc);
        out << "[Corvale]\r\nFindType=1\r\nThreadMax=" << threads
            << "\r\nLineMax=256\r\n"
               "[IpSearch]\r\nIPTYPE=0\r\nDNS=0\r\nArp=0\r\nPings=1\r\nPingInterval="
            << interval << "\r\nPingTimeOut=" << kTimeoutMs << "\r\n[SearchRange]\r\nRngeIpv4_1=0,"
            << AddressText(kFirst) << "-" << AddressText(kFirst + kCount - 1) << "\r\n";
    }
    DeleteFileW(log.c_str());
    // As a scheduled task runs it, without the debug trace.
    std::wstring command = L"\"" + SYSTEM::ProgramFile(L"corvale5.exe") + L"\" /i \"" + settings + L"\" /t /f \"" +
                           folder + L"\" /l sweep.log";
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    BenchClock clock;
    if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        run.started = true;
        CloseHandle(pi.hThread);
        if (WaitForSingleObject(pi.hProcess, 900000) != WAIT_OBJECT_0) {
            TerminateProcess(pi.hProcess, 99);
            WaitForSingleObject(pi.hProcess, 5000);
        }
        run.seconds = clock.Seconds();
        GetExitCodeProcess(pi.hProcess, &run.code);
        CloseHandle(pi.hProcess);
        std::ifstream in(log.c_str(), std::ios::binary);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string field;
            while (std::getline(fields, field, '\t')) {
                while (!field.empty() && (field.back() == '\r' || field.back() == '"')) field.pop_back();
                if (!field.empty() && field.front() == '"') field.erase(0, 1);
                if (field.rfind("10.201.", 0) == 0) run.listed.insert(field);
            }
        }
    }
    DeleteFileW(settings.c_str());
    DeleteFileW(log.c_str());
    RemoveDirectoryW(folder.c_str());
    return run;
}

// Echo requests per second that one thread sends on one raw ICMP socket,
// to the range (the namespace's hosts answer a few of them).
double SendRate(int count) {
    SOCKET s = socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
    if (s == INVALID_SOCKET) return 0;
    u_long nonBlocking = 1;
    ioctlsocket(s, FIONBIO, &nonBlocking);
    const USHORT id = static_cast<USHORT>(GetCurrentProcessId() & 0xFFFF);
    BenchClock clock;
    int sent = 0;
    for (int n = 0; n < count; ++n) {
        unsigned char echo[10] = {8, 0, 0, 0, static_cast<unsigned char>(id >> 8), static_cast<unsigned char>(id),
                                  static_cast<unsigned char>(n >> 8), static_cast<unsigned char>(n), 1, 0};
        unsigned long sum = 0;
        for (int i = 0; i < 10; i += 2) sum += static_cast<unsigned long>(echo[i] << 8 | echo[i + 1]);
        while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
        echo[2] = static_cast<unsigned char>(~sum >> 8);
        echo[3] = static_cast<unsigned char>(~sum);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(kFirst + static_cast<ULONG>(n) % kCount);
        if (sendto(s, reinterpret_cast<const char*>(echo), sizeof(echo), 0, reinterpret_cast<sockaddr*>(&to),
                   sizeof(to)) == sizeof(echo))
            ++sent;
    }
    const double seconds = clock.Seconds();
    closesocket(s);
    return sent / seconds;
}

// The sweep in one setting inside PingSweep_bench.exe, with its stage
// clocks, then the echo engine alone; its lines go to this output.
void RunStages(unsigned interval, unsigned threads) {
    const std::wstring exe = ProgramFolder() + L"\\PingSweep_bench.exe";
    const std::string first = AddressText(kFirst);
    for (const wchar_t* only : {L"sweep", L"engine"}) {
        SetEnvironmentVariableW(L"PING_SWEEP_ONLY", only);
        SetEnvironmentVariableW(L"PING_SWEEP_ADDRESSES", std::to_wstring(kCount).c_str());
        SetEnvironmentVariableW(L"PING_SWEEP_FIRST", std::wstring(first.begin(), first.end()).c_str());
        SetEnvironmentVariableW(L"PING_SWEEP_TIMEOUT", std::to_wstring(kTimeoutMs).c_str());
        SetEnvironmentVariableW(L"PING_SWEEP_INTERVAL", std::to_wstring(interval).c_str());
        SetEnvironmentVariableW(L"PING_SWEEP_THREADS", std::to_wstring(threads).c_str());
        std::wstring command = L"\"" + exe + L"\"";
        STARTUPINFOW si{};
        si.cb = sizeof(si);
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
        si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        PROCESS_INFORMATION pi{};
        std::fflush(stdout);
        if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
            std::printf("  stages: PingSweep_bench.exe did not start\n");
            break;
        }
        WaitForSingleObject(pi.hProcess, 900000);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
    }
    for (const wchar_t* name : {L"PING_SWEEP_ONLY", L"PING_SWEEP_ADDRESSES", L"PING_SWEEP_FIRST", L"PING_SWEEP_TIMEOUT",
                                L"PING_SWEEP_INTERVAL", L"PING_SWEEP_THREADS"})
        SetEnvironmentVariableW(name, nullptr);
}

// The 1-minute load average of the machine, as Linux tells it.
std::string LoadAverage() {
    std::ifstream in("Z:\\proc\\loadavg");
    std::string first;
    in >> first;
    return first.empty() ? "unknown" : first;
}

struct Parking {
    volatile LONG entered = 0;
    HANDLE leave = CreateEventW(nullptr, TRUE, FALSE, nullptr);
};

unsigned __stdcall Parked(void* arg) {
    auto* parking = static_cast<Parking*>(arg);
    InterlockedIncrement(&parking->entered);
    WakeByAddressSingle(const_cast<LONG*>(&parking->entered));
    WaitForSingleObject(parking->leave, INFINITE);
    return 0;
}

// Seconds until `count` threads run, started as the sweep starts its
// threads: up to 16 on their way at once. All stay until the end.
double ThreadStartSeconds(int count) {
    Parking parking;
    std::vector<HANDLE> threads;
    BenchClock clock;
    for (int i = 0; i < count; ++i) {
        for (LONG seen = parking.entered; i - seen >= 16; seen = parking.entered)
            WaitOnAddress(&parking.entered, &seen, sizeof(seen), INFINITE);
        HANDLE t = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &Parked, &parking, 0, nullptr));
        if (!t) break;
        threads.push_back(t);
    }
    for (LONG seen = parking.entered; seen < static_cast<LONG>(threads.size()); seen = parking.entered)
        WaitOnAddress(&parking.entered, &seen, sizeof(seen), INFINITE);
    const double seconds = clock.Seconds();
    SetEvent(parking.leave);
    for (HANDLE t : threads) {
        WaitForSingleObject(t, INFINITE);
        CloseHandle(t);
    }
    CloseHandle(parking.leave);
    return threads.size() == static_cast<size_t>(count) ? seconds : -1;
}

}  // namespace

int main() {
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    std::printf("sparse sweep: machine load average %s at the start\n", LoadAverage().c_str());
    const std::string up = HostsScript(L"up");
    if (up != "ok") {
        std::printf("sparse sweep: the namespace hosts could not be made (%s)\n", up.c_str());
        HostsScript(L"down");
        return 1;
    }
    const std::set<std::string> answering = Answering();
    struct Setting {
        unsigned interval, threads;
    } settings[] = {{1, 256}, {0, 1024}};
    for (const Setting& s : settings) {
        const double floor = std::max(double(kCount) * s.interval / 1000.0,
                                      double(kCount) / s.threads * kTimeoutMs / 1000.0);
        const ProgramRun run = RunProgram(s.interval, s.threads);
        size_t found = 0;
        for (const auto& address : run.listed) found += answering.count(address);
        const std::string fping = HostsScript(L"fping", std::to_wstring(s.interval) + L" " + std::to_wstring(kTimeoutMs));
        double fpingSeconds = 0;
        int fpingAlive = -1;
        const bool fpingRan = std::sscanf(fping.c_str(), "%lf %d", &fpingSeconds, &fpingAlive) == 2;
        std::printf("sparse sweep (PingInterval %u, ThreadMax %u): ", s.interval, s.threads);
        if (run.started)
            std::printf("%.1f s, %.2f x floor, %zu of %zu answering found; ", run.seconds, run.seconds / floor, found,
                        answering.size());
        else
            std::printf("the program did not start; ");
        if (fpingRan) std::printf("fping %.1f s\n", fpingSeconds);
        else std::printf("fping did not run (%s)\n", fping.c_str());
        std::printf("  floor %.1f s; exit %lu; %zu other addresses listed; fping found %d\n", floor,
                    static_cast<unsigned long>(run.code), run.listed.size() - found, fpingAlive);
        std::printf("  machine load average %s\n", LoadAverage().c_str());
        std::fflush(stdout);
        if (std::getenv("PING_SWEEP_STAGES")) RunStages(s.interval, s.threads);
    }
    const double start = ThreadStartSeconds(1024);
    if (start >= 0) std::printf("  starting 1024 threads under Wine, 16 on their way at a time: %.2f s\n", start);
    else std::printf("  starting 1024 threads: not all could start\n");
    const double rate = SendRate(20000);
    if (rate > 0)
        std::printf("  raw socket sends under Wine, one thread: %.0f requests/s (%.1f s for the range)\n", rate,
                    kCount / rate);
    std::printf("sparse sweep: machine load average %s at the end\n", LoadAverage().c_str());
    HostsScript(L"down");
    WSACleanup();
    return 0;
}
