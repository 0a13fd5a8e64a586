#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "foundation/ThreadPool.h"

namespace {

// Records the order in which jobs start and how many run at once.
struct Recorder {
    std::mutex mutex;
    std::vector<int> starts;
    std::atomic<int> running{0};
    std::atomic<int> peak{0};
};

class RecordingJob : public WORKER::Worker_Base {
public:
    RecordingJob(Recorder& rec, int id, HANDLE gate) : _rec(rec), _id(id), _gate(gate) {}
    std::atomic<bool> ran{false};
    std::atomic<bool> cancelled{false};

    void exec() override {
        if (!_start()) return;
        ran = true;
        {
            std::lock_guard<std::mutex> lock(_rec.mutex);
            _rec.starts.push_back(_id);
        }
        int now = ++_rec.running;
        int peak = _rec.peak.load();
        while (now > peak && !_rec.peak.compare_exchange_weak(peak, now)) {
        }
        HANDLE waits[] = {_gate, CancelEvent()};
        if (WaitForMultipleObjects(2, waits, FALSE, 20000) == WAIT_OBJECT_0 + 1) cancelled = true;
        --_rec.running;
        SetDone();
    }

private:
    Recorder& _rec;
    int _id;
    HANDLE _gate;
};

bool WaitUntil(const std::function<bool()>& condition, DWORD ms = 10000) {
    DWORD start = GetTickCount();
    while (!condition()) {
        if (GetTickCount() - start > ms) return false;
        Sleep(1);
    }
    return true;
}

}  // namespace

TEST(ThreadPool, TenJobsOnThreeThreadsStartInPushOrderWithAtMostThreeAtOnce) {
    Recorder rec;
    SYSTEM::UniqueHandle gate(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    std::vector<std::unique_ptr<RecordingJob>> jobs;
    SYSTEM::ThreadPool pool(3);
    for (int i = 0; i < 10; ++i) {
        jobs.push_back(std::make_unique<RecordingJob>(rec, i, gate.get()));
        pool.Push(jobs.back().get());
    }
    ASSERT_TRUE(WaitUntil([&] { return rec.running.load() == 3; }));
    Sleep(50);
    EXPECT_EQ(rec.running.load(), 3);
    EXPECT_EQ(pool.PendingCount(), 7u);
    SetEvent(gate.get());
    for (auto& j : jobs) ASSERT_EQ(j->Wait(10000), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(rec.peak.load(), 3);
    // Threads take the oldest job: starts follow push order (three threads may
    // record their start a moment apart, so compare the first three as a set).
    ASSERT_EQ(rec.starts.size(), 10u);
    std::vector<int> firstThree(rec.starts.begin(), rec.starts.begin() + 3);
    std::sort(firstThree.begin(), firstThree.end());
    EXPECT_EQ(firstThree, (std::vector<int>{0, 1, 2}));
    for (int i = 3; i < 10; ++i) EXPECT_GE(rec.starts[i], 3);
}

TEST(ThreadPool, CancelAllDropsPendingJobsAndCancelsRunningOnes) {
    Recorder rec;
    SYSTEM::UniqueHandle gate(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    std::vector<std::unique_ptr<RecordingJob>> jobs;
    SYSTEM::ThreadPool pool(2);
    for (int i = 0; i < 7; ++i) {
        jobs.push_back(std::make_unique<RecordingJob>(rec, i, gate.get()));
        pool.Push(jobs.back().get());
    }
    ASSERT_TRUE(WaitUntil([&] { return rec.running.load() == 2; }));
    pool.CancelAll();
    // The five pending jobs are done at once without running.
    for (int i = 2; i < 7; ++i) {
        EXPECT_TRUE(jobs[i]->IsDone()) << i;
        EXPECT_FALSE(jobs[i]->ran) << i;
    }
    // The two running jobs see their cancel events and end.
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(jobs[i]->Wait(10000), static_cast<DWORD>(WAIT_OBJECT_0));
        EXPECT_TRUE(jobs[i]->cancelled) << i;
    }
    ASSERT_TRUE(WaitUntil([&] { return pool.RunningCount() == 0; }));
    Sleep(50);  // idle threads take nothing further
    EXPECT_EQ(rec.starts.size(), 2u);
    EXPECT_EQ(pool.PendingCount(), 0u);
}

TEST(ThreadPool, CancelAllRightAfterPushReachesEveryJob) {
    // A job taken by a thread at the moment of the cancel must be either
    // dropped or cancelled: otherwise it waits here for its full 20 s.
    SYSTEM::UniqueHandle gate(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    SYSTEM::ThreadPool pool(4);
    for (int round = 0; round < 300; ++round) {
        Recorder rec;
        std::vector<std::unique_ptr<RecordingJob>> jobs;
        for (int i = 0; i < 4; ++i) {
            jobs.push_back(std::make_unique<RecordingJob>(rec, i, gate.get()));
            pool.Push(jobs.back().get());
        }
        if (round % 2) SwitchToThread();
        pool.CancelAll();
        for (auto& j : jobs) ASSERT_EQ(j->Wait(5000), static_cast<DWORD>(WAIT_OBJECT_0)) << "round " << round;
        ASSERT_TRUE(WaitUntil([&] { return pool.RunningCount() == 0; }));
    }
}

TEST(ThreadPool, DestructionWaitsForRunningJobsAndAJobMayPushAnother) {
    Recorder rec;
    SYSTEM::UniqueHandle gate(CreateEventW(nullptr, TRUE, TRUE, nullptr));
    RecordingJob second(rec, 2, gate.get());
    struct PushingJob : WORKER::Worker_Base {
        SYSTEM::ThreadPool* pool = nullptr;
        Worker* next = nullptr;
        void exec() override {
            if (!_start()) return;
            pool->Push(next);
            Sleep(100);
            SetDone();
        }
    } first;
    {
        SYSTEM::ThreadPool pool(1);
        first.pool = &pool;
        first.next = &second;
        pool.Push(&first);
        ASSERT_EQ(second.Wait(10000), static_cast<DWORD>(WAIT_OBJECT_0));
        // Destroyed while idle: returns once its thread has ended.
    }
    EXPECT_TRUE(first.IsDone());
    EXPECT_TRUE(second.ran);

    SYSTEM::UniqueHandle closed(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    RecordingJob busy(rec, 3, closed.get());
    {
        SYSTEM::ThreadPool pool(2);
        pool.Push(&busy);
        ASSERT_TRUE(WaitUntil([&] { return busy.ran.load(); }));
        // Destroying the pool cancels the running job and waits for it.
    }
    EXPECT_TRUE(busy.IsDone());
    EXPECT_TRUE(busy.cancelled);
}

TEST(ThreadPool, StartsTheThousandThreadsASearchMayAskFor) {
    Recorder rec;
    SYSTEM::UniqueHandle gate(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    std::vector<std::unique_ptr<RecordingJob>> jobs;
    SYSTEM::ThreadPool pool(1024);
    EXPECT_EQ(pool.ThreadCount(), 1024u);
    for (int i = 0; i < 1024; ++i) {
        jobs.push_back(std::make_unique<RecordingJob>(rec, i, gate.get()));
        pool.Push(jobs.back().get());
    }
    EXPECT_TRUE(WaitUntil([&] { return rec.running.load() == 1024; }, 60000)) << rec.running.load();
    SetEvent(gate.get());
    for (auto& j : jobs) ASSERT_EQ(j->Wait(30000), static_cast<DWORD>(WAIT_OBJECT_0));
}

TEST(ThreadPool, PoolWithoutThreadsNeverRunsItsJobs) {
    Recorder rec;
    SYSTEM::UniqueHandle gate(CreateEventW(nullptr, TRUE, TRUE, nullptr));
    RecordingJob job(rec, 0, gate.get());
    {
        SYSTEM::ThreadPool pool(0);
        pool.Push(&job);
        Sleep(50);
        EXPECT_FALSE(job.ran);
    }
    EXPECT_TRUE(job.IsDone());  // cancelled by the destruction
    EXPECT_FALSE(job.ran);
}

namespace {

// A job in pages of its own. Once its owner is done with it, the job is
// destroyed and its pages made inaccessible (and kept, so that no other
// object takes the address): any later touch by the pool or by the job's own
// done signal faults at once instead of reading freed memory unseen.
template <class Job>
class FencedJob {
public:
    FencedJob() {
        static_assert(sizeof(Job) <= kSize);
        _pages = VirtualAlloc(nullptr, kSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
        if (_pages) job = new (_pages) Job();
    }
    ~FencedJob() {
        LetGo();
        if (_pages) VirtualFree(_pages, 0, MEM_RELEASE);
    }
    FencedJob(const FencedJob&) = delete;
    FencedJob& operator=(const FencedJob&) = delete;

    // What an owner does once Wait has returned: the job is gone.
    void LetGo() {
        if (!job) return;
        job->~Job();
        job = nullptr;
        DWORD old = 0;
        VirtualProtect(_pages, kSize, PAGE_NOACCESS, &old);
    }

    Job* job = nullptr;

private:
    static constexpr size_t kSize = 64 * 1024;
    void* _pages = nullptr;
};

// Ends at once, or on its cancel after a moment of work.
class BriefJob : public WORKER::Worker_Base {
public:
    DWORD work = 0;
    void exec() override {
        if (!_start()) return;
        if (work) WaitForSingleObject(CancelEvent(), work);
        SetDone();
    }
};

}  // namespace

TEST(ThreadPool, AJobDeletedRightAfterItsWaitIsNeverTouchedAgain) {
    // Another thread cancels everything over and over while each job runs,
    // is dropped or is cancelled, and is deleted as soon as its Wait
    // returns. The pool must not reach a job whose done signal has come,
    // nor run one that was cancelled on its way to a thread.
    struct Case {
        const char* name;
        unsigned threads;
        DWORD work;
        bool waitForEvent;  // the owner waits on the done event, not the flag
    };
    const Case cases[] = {
        {"one thread, jobs end at once", 1, 0, false},
        {"four threads, jobs end at once", 4, 0, false},
        {"four threads, jobs work until cancelled", 4, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SYSTEM::ThreadPool pool(c.threads);
        std::atomic<bool> stop{false};
        std::thread canceller([&] {
            while (!stop) {
                pool.CancelAll();
                SwitchToThread();
            }
        });
        int ran = 0;
        for (int i = 0; i < 400; ++i) {
            auto fenced = std::make_unique<FencedJob<BriefJob>>();
            ASSERT_NE(fenced->job, nullptr);
            fenced->job->work = c.work;
            if (c.waitForEvent) fenced->job->DoneEvent();
            pool.Push(fenced->job);
            ASSERT_EQ(fenced->job->Wait(10000), static_cast<DWORD>(WAIT_OBJECT_0)) << "job " << i;
            if (fenced->job->IsStarted()) ++ran;
            fenced->LetGo();
        }
        stop = true;
        canceller.join();
        EXPECT_GT(ran, 0) << "every job was dropped before it ran";
    }
}

TEST(ThreadPool, AJobCancelledByItsOwnerWhileQueuedLeavesThePool) {
    // The only thread is busy; the queued job is cancelled by its owner,
    // which then deletes it. Neither the thread, once free, nor a CancelAll
    // may reach it.
    Recorder rec;
    SYSTEM::UniqueHandle gate(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    RecordingJob busy(rec, 0, gate.get());
    SYSTEM::ThreadPool pool(1);
    pool.Push(&busy);
    ASSERT_TRUE(WaitUntil([&] { return busy.ran.load(); }));
    FencedJob<BriefJob> queued;
    ASSERT_NE(queued.job, nullptr);
    pool.Push(queued.job);
    EXPECT_EQ(pool.PendingCount(), 1u);
    queued.job->Cancel();
    ASSERT_EQ(queued.job->Wait(0), static_cast<DWORD>(WAIT_OBJECT_0));
    queued.LetGo();
    EXPECT_EQ(pool.PendingCount(), 0u);
    pool.CancelAll();
    ASSERT_EQ(busy.Wait(10000), static_cast<DWORD>(WAIT_OBJECT_0));
    // The thread goes on with later jobs.
    BriefJob later;
    pool.Push(&later);
    ASSERT_EQ(later.Wait(10000), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_TRUE(later.IsStarted());
}

TEST(ThreadPool, AThreadThatCannotStartFailsThePoolCleanly) {
    // The first or the third thread cannot start: the pool throws, and the
    // threads already started end with it.
    for (unsigned failing : {0u, 2u}) {
        bool threw = false;
        {
            SYSTEM::ScopedSlot<SYSTEM::ThreadPool::ThreadSetupSlot> setup(
                [failing](unsigned index) { return index != failing; });
            try {
                SYSTEM::ThreadPool pool(4);
            } catch (const std::system_error& e) {
                threw = e.code() == std::errc::resource_unavailable_try_again;
            }
        }
        EXPECT_TRUE(threw) << "thread " << failing;
    }
    // A pool made afterwards works.
    Recorder rec;
    SYSTEM::UniqueHandle gate(CreateEventW(nullptr, TRUE, TRUE, nullptr));
    RecordingJob job(rec, 0, gate.get());
    SYSTEM::ThreadPool pool(2);
    pool.Push(&job);
    EXPECT_EQ(job.Wait(10000), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_TRUE(job.ran);
}
