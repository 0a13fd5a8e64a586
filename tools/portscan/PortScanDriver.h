#pragma once
// The scan driver and its run: one thread that posts a probe job per host
// and port (host-major) to a pool of its own, never more than the thread
// count in flight, waits for every job and reports the end.

#include <windows.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/Synchronization.h"
#include "foundation/ThreadPool.h"
#include "foundation/UniqueHandle.h"
#include "tools/portscan/PortScanWorker.h"

// How a run ended.
struct PortScanOutcome {
    bool cancelled = false;
    // The pool could not start its threads: nothing or not everything ran.
    bool failed = false;
    unsigned posted = 0;
};

// What a run reports to the window that started it.
class PortScanSink {
public:
    virtual ~PortScanSink() = default;
    // A pool thread: one finished job. Must not wait for another thread.
    virtual void Result(const PortScanResult& result) = 0;
    // The run thread, before each job is posted. Must not wait for another
    // thread.
    virtual void Posting(int hostIndex, int portIndex) = 0;
    // The run thread, last: every job has ended and the pool is gone.
    virtual void Finished(const PortScanOutcome& outcome) = 0;
};

struct PortScanParameters {
    std::shared_ptr<const PORTSCAN::ScanTargets> targets;
    bool tcp = true;
    bool udp = false;
    unsigned timeoutMs = 1000;
    unsigned intervalMs = 10;
    unsigned threads = 100;  // at most hosts × ports are started
};

class PortScanDriver {
public:
    PortScanDriver(PortScanSink& sink, PortScanParameters parameters);
    ~PortScanDriver();
    PortScanDriver(const PortScanDriver&) = delete;
    PortScanDriver& operator=(const PortScanDriver&) = delete;

    // Starts the pool: min(threads, hosts × ports) threads. Throws
    // std::system_error when a thread cannot start.
    void StartPool();
    // Posts the jobs; returns after the last one or on cancel.
    void Run();
    // Waits for every posted job, in posting order.
    void WaitAll();
    // Pending jobs are dropped (done at once, never run), running ones
    // finish their probes; no further job is posted.
    void Cancel();
    // The pool first, then the jobs: nothing of the pool reaches a job
    // once it is deleted.
    void Release();

    bool IsCancelled() const { return _cancel.load(); }
    unsigned Posted() const { return _posted; }
    unsigned Completed() const { return _completed.load(); }
    unsigned PoolThreads() const { return _pool ? static_cast<unsigned>(_pool->ThreadCount()) : 0; }

private:
    PortScanSink& _sink;
    PortScanParameters _p;
    std::unique_ptr<SYSTEM::ThreadPool> _pool;
    std::atomic<bool> _cancel{false};
    std::vector<std::unique_ptr<WORKER::PortScanWorker>> _jobs;
    unsigned _posted = 0;
    std::atomic<unsigned> _completed{0};
};

// The run holder: the run thread with its driver. Cancel and the thread's
// teardown share one lock, so a cancel never reaches a destroyed driver.
class PortScanRun {
public:
    // Starts the run thread; throws std::system_error when it cannot start.
    PortScanRun(PortScanSink& sink, PortScanParameters parameters);
    // Cancels a run still going and waits for its thread (see Join).
    ~PortScanRun();
    PortScanRun(const PortScanRun&) = delete;
    PortScanRun& operator=(const PortScanRun&) = delete;

    void Cancel();
    bool IsFinished();
    // Waits for the run thread, taking the messages other threads send to
    // the waiting one meanwhile (a sink may still send to its window).
    void Join();

private:
    void _body();

    PortScanSink& _sink;
    CriticalSection _lock;
    bool _finished = false;
    std::unique_ptr<PortScanDriver> _driver;
    SYSTEM::UniqueHandle _ended;
    std::thread _thread;
};
