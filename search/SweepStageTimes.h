#pragma once
// Where a ping sweep's threads spend their time: per stage of the search of
// one address, the summed time and the number of passes. The clocks are
// compiled only into the bench build (CORVALE_SWEEP_STAGES); even there
// they are off unless a measuring program hands the sweep a table
// (IcmpEchoSearcher::stageTimes), and then every stage adds what it took.

#include <windows.h>

#include <atomic>
#include <cstdint>

namespace SEARCH {

struct SweepStageTimes {
    enum Stage : int {
        kQueue,       // waiting for the next address
        kEcho,        // echo requests and their replies
        kProgress,    // status text and progress bars
        kNeighbour,   // the neighbour table test
        kRow,         // finding or adding the address's row
        kMac,         // the MAC worker
        kOtherIP,     // the other-addresses worker
        kNames,       // names and host queries
        kAddResult,   // rows for the host's other addresses
        kFlush,       // the row's cells to the store
        kStart,       // starting the sweep threads (once per sweep)
        kStages
    };
    static const char* StageName(int stage) {
        static const char* const names[kStages] = {"queue", "echo",    "progress", "neighbour", "row",
                                                   "mac",   "otherip", "names",    "addresult", "flush", "start"};
        return stage >= 0 && stage < kStages ? names[stage] : "";
    }
    std::atomic<uint64_t> ticks[kStages] = {};
    std::atomic<uint64_t> passes[kStages] = {};

    static uint64_t Now() {
        LARGE_INTEGER t;
        QueryPerformanceCounter(&t);
        return static_cast<uint64_t>(t.QuadPart);
    }
    static double Seconds(uint64_t ticks) {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(ticks) / static_cast<double>(f.QuadPart);
    }
};

// Adds the time from its making to its end to one stage of a table (none:
// nothing is measured).
class SweepStageClock {
public:
    SweepStageClock(SweepStageTimes* times, SweepStageTimes::Stage stage)
        : _times(times), _stage(stage), _start(times ? SweepStageTimes::Now() : 0) {}
    ~SweepStageClock() { Stop(); }
    SweepStageClock(const SweepStageClock&) = delete;
    SweepStageClock& operator=(const SweepStageClock&) = delete;
    void Stop() {
        if (!_times) return;
        _times->ticks[_stage] += SweepStageTimes::Now() - _start;
        ++_times->passes[_stage];
        _times = nullptr;
    }

private:
    SweepStageTimes* _times;
    SweepStageTimes::Stage _stage;
    uint64_t _start;
};

}  // namespace SEARCH

// A stage's clock inside the sweep's members, from here to the end of the
// scope or to SWEEP_STAGE_STOP; nothing outside the bench build.
#ifdef CORVALE_SWEEP_STAGES
#define SWEEP_STAGE_CLOCK(name, stage) \
    ::SEARCH::SweepStageClock name(stageTimes.load(), ::SEARCH::SweepStageTimes::stage)
#define SWEEP_STAGE_STOP(name) name.Stop()
#else
#define SWEEP_STAGE_CLOCK(name, stage) static_cast<void>(0)
#define SWEEP_STAGE_STOP(name) static_cast<void>(0)
#endif
