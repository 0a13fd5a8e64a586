// Feeds inputs to one parser of outside input and reports how it went.
//
//   corvale_fuzz <parser> <inputs> <lengths> <work folder> <first> <status> <limit ms>
//
// <inputs> holds the inputs back to back, <lengths> their sizes (one decimal
// number a line), so that a mutation that flips bits never moves a boundary.
// Inputs run from number <first>. <status> is a 16-byte file, mapped: the
// number of the input being run and a state (1 running, 2 over its time
// limit, 3 finished), so that after a crash the caller knows which input it
// was. An input running longer than <limit ms> ends the process with exit
// code 77. On success one line: "inputs <n> seconds <s> slowest <index> <ms>".
//   corvale_fuzz list    prints the parser names.

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "FuzzTargets.h"

namespace {

constexpr int kHangExit = 77;

struct Status {
    volatile LONG64 index;
    volatile LONG64 state;
};

std::vector<char> ReadAll(const wchar_t* path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

double Seconds(LONGLONG ticks) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(ticks) / static_cast<double>(frequency.QuadPart);
}

LONGLONG Now() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    // No error boxes: a crash ends the process at once.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    if (argc == 2 && std::wstring(argv[1]) == L"list") {
        for (const auto& target : FUZZ::Targets()) std::printf("%s\n", target.name);
        return 0;
    }
    if (argc != 8) {
        std::fprintf(stderr, "usage: corvale_fuzz <parser> <inputs> <lengths> <work> <first> <status> <limit ms>\n");
        return 2;
    }
    const FUZZ::Target* target = nullptr;
    char name[64] = {};
    WideCharToMultiByte(CP_UTF8, 0, argv[1], -1, name, sizeof(name) - 1, nullptr, nullptr);
    for (const auto& t : FUZZ::Targets())
        if (std::strcmp(t.name, name) == 0) target = &t;
    if (!target) {
        std::fprintf(stderr, "unknown parser %s\n", name);
        return 2;
    }
    const std::vector<char> inputs = ReadAll(argv[2]);
    std::vector<size_t> offsets{0};
    {
        std::ifstream lengths(argv[3]);
        size_t length = 0;
        while (lengths >> length) offsets.push_back(offsets.back() + length);
    }
    if (offsets.back() > inputs.size()) {
        std::fprintf(stderr, "the lengths run past the inputs\n");
        return 2;
    }
    const size_t count = offsets.size() - 1;
    const size_t first = static_cast<size_t>(_wtoi64(argv[5]));
    const DWORD limit = static_cast<DWORD>(_wtoi(argv[7]));

    HANDLE file = CreateFileW(argv[6], GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    HANDLE mapping = file == INVALID_HANDLE_VALUE
                         ? nullptr
                         : CreateFileMappingW(file, nullptr, PAGE_READWRITE, 0, sizeof(Status), nullptr);
    auto* status = mapping ? static_cast<Status*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(Status)))
                           : nullptr;
    if (!status) {
        std::fprintf(stderr, "cannot map the status file\n");
        return 2;
    }

    FUZZ::SetWorkFolder(argv[4]);
    target->prepare(argv[4]);

    // The watchdog: an input over its limit ends the process, its number
    // left in the status.
    std::atomic<LONGLONG> started{0};
    std::atomic<bool> finished{false};
    std::thread watchdog([&] {
        while (!finished.load()) {
            Sleep(50);
            const LONGLONG since = started.load();
            if (since && Seconds(Now() - since) * 1000 > limit) {
                status->state = 2;
                FlushViewOfFile(status, sizeof(Status));
                std::fflush(stdout);
                TerminateProcess(GetCurrentProcess(), kHangExit);
            }
        }
    });

    const LONGLONG begin = Now();
    LONGLONG slowest = 0;
    size_t slowestIndex = first;
    for (size_t i = first; i < count; ++i) {
        status->index = static_cast<LONG64>(i);
        status->state = 1;
        const LONGLONG start = Now();
        started.store(start);
        target->run(std::string_view(inputs.data() + offsets[i], offsets[i + 1] - offsets[i]), i);
        const LONGLONG took = Now() - start;
        started.store(0);
        if (took > slowest) {
            slowest = took;
            slowestIndex = i;
        }
    }
    finished.store(true);
    watchdog.join();
    status->state = 3;
    FlushViewOfFile(status, sizeof(Status));
    std::printf("inputs %zu seconds %.3f slowest %zu %.3f\n", count > first ? count - first : 0,
                Seconds(Now() - begin), slowestIndex, Seconds(slowest) * 1000);
    UnmapViewOfFile(status);
    CloseHandle(mapping);
    CloseHandle(file);
    return 0;
}
