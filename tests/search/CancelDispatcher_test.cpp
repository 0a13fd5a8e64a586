// The callback list a cancel runs, and the searcher bases built on it.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "search/Dispatcher.h"
#include "search/Searcher.h"

namespace {

TEST(CancelDispatcher, CallsInOrderAndForgetsRemovedCallbacks) {
    Dispatcher<void()> dispatcher;
    std::string calls;
    auto a = dispatcher.Add([&] { calls += "a"; });
    auto b = dispatcher.Add([&] { calls += "b"; });
    dispatcher.Add([&] { calls += "c"; });
    dispatcher.CallAll();
    EXPECT_EQ(calls, "abc");
    dispatcher.Remove(b);
    dispatcher.Remove(b);  // a second time does nothing
    dispatcher.CallAll();
    EXPECT_EQ(calls, "abcac");
    dispatcher.Remove(a);
    EXPECT_EQ(dispatcher.Count(), 1u);
    dispatcher.Clear();
    dispatcher.CallAll();
    EXPECT_EQ(calls, "abcac");
}

TEST(CancelDispatcher, RemoveWaitsForARunningCallSoTheTargetCanGo) {
    // A worker's cancel callback points to the worker: once Remove has
    // returned, the worker may be deleted while a cancel is running.
    Dispatcher<void()> dispatcher;
    std::atomic<bool> inside{false}, removed{false};
    std::atomic<bool> calledAfterRemove{false};
    auto handle = dispatcher.Add([&] {
        inside = true;
        Sleep(200);
        if (removed) calledAfterRemove = true;
    });
    std::thread cancel([&] { dispatcher.CallAll(); });
    while (!inside) Sleep(1);
    dispatcher.Remove(handle);
    removed = true;
    cancel.join();
    EXPECT_FALSE(calledAfterRemove.load());
    EXPECT_EQ(dispatcher.Count(), 0u);
}

class SweepBase : public SearcherBase {
public:
    using SearcherBase::SearcherBase;
    void start() override {}
};

TEST(SearcherBase, CancelSetsTheCancelledFlag) {
    PingSearchSettings settings;
    settings.unattended = true;
    SweepBase searcher(settings);
    EXPECT_FALSE(searcher.IsCancelled());
    EXPECT_EQ(searcher.ResultWindow(), nullptr);
    searcher.Cancel();
    EXPECT_TRUE(searcher.IsCancelled());
}

class CountingWorker : public WORKER::Worker_Base {
public:
    explicit CountingWorker(std::atomic<int>& runs) : _runs(runs) {}
    void exec() override {
        if (!_start()) return;
        ++_runs;
        SetDone();
    }

private:
    std::atomic<int>& _runs;
};

class PoolSearcher : public Searcher {
public:
    using Searcher::Searcher;
    void start() override {}
};

TEST(Searcher, PostedWorkersRunAndAreWaitedFor) {
    std::atomic<int> runs{0};
    PoolSearcher searcher(nullptr, 4, nullptr);
    for (int i = 0; i < 20; ++i) searcher.Post(new CountingWorker(runs));
    searcher.WaitAll();
    EXPECT_EQ(runs.load(), 20);
    searcher.Cancel();
    EXPECT_TRUE(searcher.IsCancelled());
    // Posted after the cancel: the flag is what the searchers check.
    EXPECT_EQ(searcher.workers.size(), 20u);
}

}  // namespace
