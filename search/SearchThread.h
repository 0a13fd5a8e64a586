#pragma once
// The thread of one workgroup or route search: it runs the searcher,
// waits for every worker the searcher posted, destroys the searcher and
// then runs the completion (which closes the progress dialog).

#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "foundation/ServiceSlot.h"
#include "foundation/Synchronization.h"

class Searcher;

class SearchThread {
public:
    explicit SearchThread(std::unique_ptr<Searcher> searcher);
    // Joins the thread when it was started.
    ~SearchThread();
    SearchThread(const SearchThread&) = delete;
    SearchThread& operator=(const SearchThread&) = delete;

    // Starts the thread; throws std::system_error (resource unavailable,
    // try again) when it cannot be created. A second call does nothing.
    void start(std::function<void()> completion);
    // Every worker has finished (the searcher is gone or about to go).
    bool IsDone() const;
    // Cancels the searcher unless the search is done; false when it was.
    bool Cancel();

    // Tests: asked before the thread is started; false makes the start fail
    // as when the system has no thread to give.
    struct StartSeam;
    using StartSlot = SYSTEM::Slot<SYSTEM::HookSeam<StartSeam, bool()>>;

private:
    void _run(std::function<void()> completion);

    std::unique_ptr<Searcher> _searcher;
    mutable SlimLock _lock;  // guards _searcher against a cancel while it goes
    bool _done = false;
    std::unique_ptr<std::thread> _thread;
};
