// The search thread of the workgroup and route searches: the searcher runs,
// every posted worker finishes, the searcher goes, and only then the
// completion runs; a cancel reaches the running workers.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "foundation/Worker.h"
#include "search/SearchThread.h"
#include "search/Searcher.h"

namespace {

class WaitingWorker : public WORKER::Worker_Base {
public:
    WaitingWorker(DWORD wait, std::atomic<int>& finished) : _wait(wait), _finished(finished) {}
    void exec() override {
        if (!_start()) return;
        WaitForSingleObject(CancelEvent(), _wait);
        ++_finished;
        SetDone();
    }

private:
    DWORD _wait;
    std::atomic<int>& _finished;
};

struct Record {
    std::atomic<int> finished{0};
    std::atomic<int> destroyed{0};
    std::atomic<int> finishedAtDestroy{-1};
};

class PostingSearcher : public Searcher {
public:
    PostingSearcher(Record& record, int workers, DWORD wait)
        : Searcher(nullptr, 4, nullptr), _record(record), _workers(workers), _wait(wait) {}
    ~PostingSearcher() override {
        _record.finishedAtDestroy = _record.finished.load();
        ++_record.destroyed;
    }
    void start() override {
        for (int i = 0; i < _workers; ++i) Post(new WaitingWorker(_wait, _record.finished));
    }

private:
    Record& _record;
    int _workers;
    DWORD _wait;
};

bool WaitFor(const std::atomic<bool>& flag, DWORD milliseconds) {
    for (DWORD waited = 0; !flag && waited < milliseconds; waited += 10) Sleep(10);
    return flag;
}

}  // namespace

TEST(SearchThread, TheCompletionRunsAfterEveryWorkerAndTheSearcherAreGone) {
    Record record;
    std::atomic<bool> completed{false};
    int finishedAtCompletion = -1, destroyedAtCompletion = -1;
    {
        SearchThread thread(std::make_unique<PostingSearcher>(record, 6, 150));
        EXPECT_FALSE(thread.IsDone());
        thread.start([&] {
            finishedAtCompletion = record.finished;
            destroyedAtCompletion = record.destroyed;
            completed = true;
        });
        ASSERT_TRUE(WaitFor(completed, 10000));
        EXPECT_TRUE(thread.IsDone());
        // Cancel after the end changes nothing.
        EXPECT_FALSE(thread.Cancel());
    }
    EXPECT_EQ(record.finishedAtDestroy, 6);
    EXPECT_EQ(finishedAtCompletion, 6);
    EXPECT_EQ(destroyedAtCompletion, 1);
}

TEST(SearchThread, ACancelEndsTheRunningWorkersAndTheSearch) {
    Record record;
    std::atomic<bool> completed{false};
    SearchThread thread(std::make_unique<PostingSearcher>(record, 8, INFINITE));
    thread.start([&] { completed = true; });
    Sleep(200);
    EXPECT_FALSE(completed);
    EXPECT_TRUE(thread.Cancel());
    ASSERT_TRUE(WaitFor(completed, 10000));
    EXPECT_EQ(record.destroyed, 1);
}

TEST(SearchThread, DestroyingAnUnstartedThreadDestroysItsSearcher) {
    Record record;
    { SearchThread thread(std::make_unique<PostingSearcher>(record, 1, 0)); }
    EXPECT_EQ(record.destroyed, 1);
    EXPECT_EQ(record.finished, 0);
}
