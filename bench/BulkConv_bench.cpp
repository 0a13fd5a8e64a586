// The bulk address conversion over 100,000 lines holding 65,536 distinct
// IPv6 addresses, with a resolver that answers every PTR query at once (and
// then after 50 ms): the time of each step, the peak memory, and two
// ceilings measured in the same process: the file copied line by line
// through the same stream calls without the scan, and the same 65,536
// lookups run from a bare pool of 256 threads.
//
// IPv6 addresses: an IPv4 lookup also starts nbtstat (a process per
// lookup), which would measure process starts under Wine. Every lookup also
// reads the adapter table (is the address this computer's own?); that read
// costs Wine milliseconds, so the runs read it once and serve the copy, and
// one figure gives the cost of a read.

#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "foundation/ServiceSlot.h"
#include "foundation/ThreadPool.h"
#include "net/AdapterSource.h"
#include "net/NameResolution.h"
#include "net/ResolverBackend.h"
#include "tools/bulkconv/AddressScan.h"
#include "tools/bulkconv/ConvContext.h"

namespace {

constexpr int kLines = 100000;
constexpr int kDistinct = 65536;
constexpr unsigned kThreads = 256;

// Answers a PTR query with one name after a fixed delay.
class TimedQuerier : public IP::DnsQuerier {
public:
    explicit TimedQuerier(DWORD delayMs) : _ready(GetTickCount64() + delayMs) {}
    void Cancel() override { _ready = 0; }
    bool Wait(DWORD timeoutMs) override {
        const ULONGLONG now = GetTickCount64();
        if (now >= _ready) return true;
        const ULONGLONG left = _ready - now;
        if (left > timeoutMs) {
            Sleep(timeoutMs);
            return false;
        }
        Sleep(static_cast<DWORD>(left));
        return true;
    }
    std::list<std::wstring> GetResult() override {
        if (GetTickCount64() < _ready) return {};
        return {L"host.example.jp"};
    }

private:
    ULONGLONG _ready;
};

class TimedResolver : public IP::ResolverBackend {
public:
    explicit TimedResolver(DWORD delayMs) : _delay(delayMs) {}
    std::list<std::wstring> LookupAddresses(USHORT, DWORD, const std::wstring&, HANDLE) override { return {}; }
    std::unique_ptr<IP::DnsQuerier> StartPtrQuery(const std::wstring&) override {
        return std::make_unique<TimedQuerier>(_delay);
    }

private:
    DWORD _delay;
};

using ScopedResolver = SYSTEM::ScopedSlot<IP::ResolverBackendSlot>;

// The platform's adapter tables, read once.
class CachedAdapterSource : public IP::AdapterSource {
public:
    CachedAdapterSource() {
        for (USHORT family : {USHORT(AF_INET), USHORT(AF_INET6), USHORT(AF_UNSPEC)})
            _errors[_index(family)] = _platform.ReadAdapters(family, _tables[_index(family)]);
    }
    DWORD ReadAdapters(USHORT family, std::vector<IP::AdapterRecord>& out) override {
        out = _tables[_index(family)];
        return _errors[_index(family)];
    }
    DWORD ReadIpNetTable(std::vector<MIB_IPNETROW>& out) override { return _platform.ReadIpNetTable(out); }
    DWORD ReadIpNetTable2(std::vector<MIB_IPNET_ROW2>& out) override { return _platform.ReadIpNetTable2(out); }

private:
    static int _index(USHORT family) { return family == AF_INET ? 0 : family == AF_INET6 ? 1 : 2; }
    IP::PlatformAdapterSource _platform;
    std::vector<IP::AdapterRecord> _tables[3];
    DWORD _errors[3] = {};
};

std::string AddressText(int i) {
    char text[32];
    std::snprintf(text, sizeof text, "2001:db8::%x", i % kDistinct);
    return text;
}

std::wstring WriteSource(const std::wstring& folder) {
    const std::wstring path = folder + L"\\bulkconv_source.txt";
    std::ofstream out(std::filesystem::path(path), std::ios::binary);
    std::string line;
    for (int i = 0; i < kLines; ++i) {
        line = "2026/12/13 21:00:00 accept " + AddressText(i) + " port 443 (session " + std::to_string(i) + ")\r\n";
        out << line;
    }
    return path;
}

double PeakMegabytes() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return double(counters.PeakWorkingSetSize) / (1024.0 * 1024.0);
}

// The file copied through the same stream calls as the run: a buffered
// ifstream read by getline, lines gathered into a buffer that is written
// at every megabyte.
double CopySeconds(const std::wstring& source, const std::wstring& destination) {
    BenchClock clock;
    std::vector<char> readBuffer(1 << 20);
    std::ifstream in;
    in.rdbuf()->pubsetbuf(readBuffer.data(), static_cast<std::streamsize>(readBuffer.size()));
    in.open(std::filesystem::path(source), std::ios::binary);
    std::ofstream out(std::filesystem::path(destination), std::ios::binary | std::ios::trunc);
    std::string line, buffer;
    buffer.reserve((1 << 20) + 4096);
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        buffer += line;
        buffer += "\r\n";
        if (buffer.size() >= (1u << 20)) {
            out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            buffer.clear();
        }
    }
    out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    out.close();
    return clock.Seconds();
}

class LookupJob : public WORKER::Worker_Base {
public:
    explicit LookupJob(std::wstring address) : _address(std::move(address)) {}
    void exec() override {
        if (!_start()) return;
        IP::HostInfo info;
        info.ResolveNames(AF_INET6, 3000, _address);
        SetDone();
    }

private:
    std::wstring _address;
};

// The same lookups from a bare pool; its jobs are made and deleted inside
// the clock, as the run makes and deletes its own.
double BarePoolSeconds(int count = kDistinct) {
    BenchClock clock;
    auto jobs = std::make_unique<std::vector<std::unique_ptr<LookupJob>>>();
    jobs->reserve(count);
    for (int i = 0; i < count; ++i) {
        const std::string text = AddressText(i);
        jobs->push_back(std::make_unique<LookupJob>(std::wstring(text.begin(), text.end())));
    }
    {
        SYSTEM::ThreadPool pool(kThreads);
        for (auto& job : *jobs) pool.Push(job.get());
        for (auto& job : *jobs) job->Wait(INFINITE);
    }
    jobs.reset();
    return clock.Seconds();
}

struct Steps {
    double read = 0, lookups = 0, write = 0, total = 0;
    int total_addresses = 0;
};

Steps Convert(const std::wstring& source, const std::wstring& destination) {
    Steps steps;
    ConvContext run(source, destination, nullptr, kThreads, 932, 3000);
    BenchClock all;
    BenchClock clock;
    run.ReadSource();
    steps.read = clock.Seconds();
    clock.Restart();
    run.LookUp();
    steps.lookups = clock.Seconds();
    clock.Restart();
    run.WriteDest();
    steps.write = clock.Seconds();
    steps.total = all.Seconds();
    steps.total_addresses = run.Total();
    return steps;
}

}  // namespace

int main() {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring folder = std::wstring(temp) + L"corvale_bulkconv_bench";
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring source = WriteSource(folder);
    const std::wstring destination = folder + L"\\bulkconv_out.txt";
    const double megabytes = double(std::filesystem::file_size(std::filesystem::path(source))) / (1024.0 * 1024.0);

    {
        IP::PlatformAdapterSource platform;
        std::vector<IP::AdapterRecord> table;
        BenchClock clock;
        for (int i = 0; i < 20; ++i) platform.ReadAdapters(AF_INET6, table);
        std::printf("bulkconv_adapter_table_read_ms (platform, each lookup reads it): %.2f\n",
                    clock.Seconds() * 1000.0 / 20);
    }
    {
        std::ifstream in(std::filesystem::path(source), std::ios::binary);
        std::vector<std::string> lines;
        std::string line;
        while (std::getline(in, line)) lines.push_back(line);
        std::vector<BULKCONV::AddressSpan> spans;
        size_t found = 0;
        BenchClock clock;
        for (const auto& l : lines) {
            BULKCONV::ScanAddresses(l, 932, spans);
            found += spans.size();
        }
        const double scan = clock.Seconds();
        std::printf("bulkconv_scan_only_s (the scanner alone over the lines in memory): %.3f (%zu addresses)\n",
                    scan, found);
    }
    SYSTEM::ScopedSlot<IP::AdapterSourceSlot> adapters(std::make_shared<CachedAdapterSource>());
    {
        ScopedResolver resolver(std::make_shared<TimedResolver>(0));
        // Warm-up: threads, heap and the resolver's first calls, and the
        // file in the cache; then the bare pool is measured before and after
        // the run (the machine's load drifts) and their mean taken.
        BarePoolSeconds(4096);
        CopySeconds(source, folder + L"\\bulkconv_copy.txt");
        const double bareBefore = BarePoolSeconds();
        const Steps steps = Convert(source, destination);
        const double copy = CopySeconds(source, folder + L"\\bulkconv_copy.txt");
        const double bareAfter = BarePoolSeconds();
        const double bare = (bareBefore + bareAfter) / 2;
        std::printf("bulkconv (%d lines, %.1f MB, %d distinct addresses, %u threads, answers at once)\n", kLines,
                    megabytes, steps.total_addresses, kThreads);
        std::printf("bulkconv_read_and_scan_s: %.3f\n", steps.read);
        std::printf("bulkconv_lookups_s: %.3f\n", steps.lookups);
        std::printf("bulkconv_write_s: %.3f\n", steps.write);
        std::printf("bulkconv_total_s: %.3f\n", steps.total);
        std::printf("bulkconv_peak_working_set_mb: %.1f\n", PeakMegabytes());
        std::printf("bulkconv_copy_ceiling_s: %.3f (read, scan and write at %.0f %% of the copy's rate)\n", copy,
                    100.0 * copy / (steps.read + steps.write));
        std::printf("bulkconv_bare_pool_lookups_s: %.3f (before %.3f, after %.3f; lookups at %.0f %% of the bare "
                    "pool's rate)\n",
                    bare, bareBefore, bareAfter, 100.0 * bare / steps.lookups);
    }
    {
        ScopedResolver resolver(std::make_shared<TimedResolver>(50));
        const Steps steps = Convert(source, destination);
        const double bound = double(kDistinct) / kThreads * 0.050;
        std::printf("bulkconv_lookups_50ms_s: %.3f (bound %.1f s, %.2f x the bound; at most 1.25 asked)\n",
                    steps.lookups, bound, steps.lookups / bound);
    }
    DeleteFileW(source.c_str());
    DeleteFileW(destination.c_str());
    DeleteFileW((folder + L"\\bulkconv_copy.txt").c_str());
    RemoveDirectoryW(folder.c_str());
    return 0;
}
