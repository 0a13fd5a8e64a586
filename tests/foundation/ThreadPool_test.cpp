#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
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

// A job whose owner lets go of it as soon as its Wait returns, as an owner
// that deletes it then would. It stays in memory so that a later call of the
// pool is counted instead of reaching freed memory. The pauses widen the
// moments around its run in which a CancelAll of another thread meets it:
// after the pool took it and before it starts, and after its done signal.
class LetGoJob : public WORKER::Worker_Base {
public:
    LetGoJob(std::atomic<int>& late, DWORD beforeStart, DWORD afterDone)
        : _late(late), _before_start(beforeStart), _after_done(afterDone) {}
    std::atomic<bool> letGo{false};

    void exec() override {
        if (letGo) ++_late;
        Sleep(_before_start);
        if (!_start()) return;
        const DWORD pause = _after_done;
        SetDone();
        Sleep(pause);  // nothing of the job is touched from here on
    }
    void Cancel() override {
        if (letGo) ++_late;
        Worker_Base::Cancel();
    }

private:
    std::atomic<int>& _late;
    DWORD _before_start;
    DWORD _after_done;
};

}  // namespace

TEST(ThreadPool, AJobLetGoRightAfterItsWaitIsNeverTouchedAgain) {
    struct Case {
        const char* name;
        DWORD beforeStart, afterDone;
    };
    for (const Case& c : {Case{"slow end", 0, 3}, Case{"slow start", 3, 0}}) {
        std::atomic<int> late{0};
        int ran = 0;
        std::deque<LetGoJob> jobs;  // kept to the end of the case
        {
            SYSTEM::ThreadPool pool(2);
            std::atomic<bool> stop{false};
            std::thread canceller([&] {
                while (!stop) {
                    pool.CancelAll();
                    SwitchToThread();
                }
            });
            for (int i = 0; i < 300; ++i) {
                jobs.emplace_back(late, c.beforeStart, c.afterDone);
                LetGoJob& job = jobs.back();
                pool.Push(&job);
                ASSERT_EQ(job.Wait(10000), static_cast<DWORD>(WAIT_OBJECT_0)) << c.name << " job " << i;
                job.letGo = true;
                if (job.IsStarted()) ++ran;
            }
            stop = true;
            canceller.join();
        }
        EXPECT_EQ(late.load(), 0) << c.name;
        EXPECT_GT(ran, 0) << c.name << ": every job was dropped before it ran";
    }
}

TEST(ThreadPool, AThreadThatCannotBeSetUpFailsThePoolCleanly) {
    // The idle event of the third thread cannot be made: the pool throws,
    // and the threads already started end with it.
    for (unsigned failing : {0u, 2u}) {
        SYSTEM::ThreadPool::threadSetupHook = [failing](unsigned index) { return index != failing; };
        bool threw = false;
        try {
            SYSTEM::ThreadPool pool(4);
        } catch (const std::system_error& e) {
            threw = e.code() == std::errc::resource_unavailable_try_again;
        }
        SYSTEM::ThreadPool::threadSetupHook = nullptr;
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
