#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "foundation/Worker.h"

namespace {

// A job that runs until released, so tests can act while it is running.
class GateJob : public WORKER::Worker_Base {
public:
    std::atomic<bool> ran{false};
    std::atomic<bool> sawCancel{false};
    SYSTEM::UniqueHandle started{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    SYSTEM::UniqueHandle release{CreateEventW(nullptr, TRUE, FALSE, nullptr)};

    void exec() override {
        if (!_start()) return;
        ran = true;
        SetEvent(started.get());
        HANDLE waits[] = {release.get(), CancelEvent()};
        if (WaitForMultipleObjects(2, waits, FALSE, 10000) == WAIT_OBJECT_0 + 1) sawCancel = true;
        SetDone();
    }
};

}  // namespace

TEST(WorkerBase, CancelBeforeStartFinishesAtOnceAndTheJobNeverRuns) {
    GateJob job;
    EXPECT_EQ(job.Wait(0), static_cast<DWORD>(WAIT_TIMEOUT));
    job.Cancel();
    EXPECT_TRUE(job.IsDone());
    EXPECT_EQ(job.Wait(0), static_cast<DWORD>(WAIT_OBJECT_0));
    job.exec();  // a late start of a cancelled job does no work
    EXPECT_FALSE(job.ran);
}

TEST(WorkerBase, CancelWhileRunningLeavesDoneToTheJob) {
    GateJob job;
    std::thread t([&] { job.exec(); });
    ASSERT_EQ(WaitForSingleObject(job.started.get(), 5000), static_cast<DWORD>(WAIT_OBJECT_0));
    job.Cancel();
    ASSERT_EQ(job.Wait(5000), static_cast<DWORD>(WAIT_OBJECT_0));
    t.join();
    EXPECT_TRUE(job.sawCancel);
    EXPECT_TRUE(job.ran);
}

TEST(WorkerBase, ResetCancelClearsTheCancelButKeepsDone) {
    GateJob job;
    job.Cancel();
    job.ResetCancel();
    EXPECT_FALSE(job.IsCancelled());
    EXPECT_TRUE(job.IsDone());
    SetEvent(job.release.get());
    job.exec();  // runs again after the reset
    EXPECT_TRUE(job.ran);
}

TEST(WorkerBase, CancelRacingTheStartNeverSignalsDoneWhileExecRuns) {
    // Whoever wins, done must not be set while the job body is running.
    for (int i = 0; i < 300; ++i) {
        struct Probe : WORKER::Worker_Base {
            std::atomic<bool> doneSeenInside{false};
            void exec() override {
                if (!_start()) return;
                for (int k = 0; k < 50; ++k)
                    if (IsDone()) doneSeenInside = true;
                SetDone();
            }
        } job;
        std::thread runner([&] { job.exec(); });
        job.Cancel();
        ASSERT_EQ(job.Wait(5000), static_cast<DWORD>(WAIT_OBJECT_0));
        runner.join();
        ASSERT_FALSE(job.doneSeenInside) << "iteration " << i;
    }
}

TEST(WorkerBase, ADoneThatRacesTheFirstAskForItsEventIsNeverLost) {
    // The done signal is set without a lock while no event exists; its
    // event, made at the same moment by another thread, must still come up
    // set. A lost set leaves the wait below to time out.
    for (int i = 0; i < 300; ++i) {
        struct Job : WORKER::Worker_Base {
            void exec() override {
                if (!_start()) return;
                SetDone();
            }
        } job;
        HANDLE event = nullptr;
        std::thread asker([&] { event = job.DoneEvent(); });
        job.exec();
        asker.join();
        ASSERT_EQ(WaitForSingleObject(event, 2000), static_cast<DWORD>(WAIT_OBJECT_0)) << "iteration " << i;
        ASSERT_TRUE(job.IsDone());
    }
}
