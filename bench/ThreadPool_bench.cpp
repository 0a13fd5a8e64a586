// Thread pool throughput and push-to-start latency with 256 threads.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "BenchClock.h"
#include "foundation/ThreadPool.h"

namespace {

class TinyJob : public WORKER::Worker_Base {
public:
    long long pushedAt = 0;
    long long startedAt = 0;
    void exec() override {
        if (!_start()) return;
        startedAt = BenchClock::Now();
        SetDone();
    }
};

}  // namespace

int main() {
    constexpr int kThreads = 256;
    constexpr int kJobs = 100000;
    constexpr int kLatencySamples = 2000;
    BenchClock clock;
    SYSTEM::ThreadPool pool(kThreads);

    std::vector<std::unique_ptr<TinyJob>> jobs;
    jobs.reserve(kJobs);
    for (int i = 0; i < kJobs; ++i) jobs.push_back(std::make_unique<TinyJob>());
    clock.Restart();
    for (auto& j : jobs) pool.Push(j.get());
    for (auto& j : jobs) j->Wait(INFINITE);
    double seconds = clock.Seconds();
    std::printf("threadpool_jobs_per_second (256 threads, %d jobs): %.0f\n", kJobs, kJobs / seconds);

    std::vector<double> latency;
    for (int i = 0; i < kLatencySamples; ++i) {
        TinyJob job;
        job.pushedAt = BenchClock::Now();
        pool.Push(&job);
        job.Wait(INFINITE);
        latency.push_back(clock.ToMicroseconds(job.startedAt - job.pushedAt));
    }
    std::sort(latency.begin(), latency.end());
    std::printf("threadpool_push_to_start_us (256 threads) median: %.1f\n", latency[latency.size() / 2]);
    std::printf("threadpool_push_to_start_us (256 threads) p99: %.1f\n", latency[latency.size() * 99 / 100]);
    return 0;
}
