#pragma once
// The bases of the searchers. A searcher does the work of one search on the
// search thread: it runs workers on its own threads and turns what they
// report into rows of the search target's list, reporting its progress to a
// progress sink.

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/CriticalSection.h"
#include "foundation/Progress.h"
#include "foundation/ThreadPool.h"
#include "foundation/Worker.h"
#include "search/Dispatcher.h"
#include "search/PingSearchSettings.h"
#include "search/SearchServices.h"

namespace RESULTLIST {
class SearchTarget;
}

// Base of the searchers that post workers to a pool of their own.
class Searcher {
public:
    Searcher(RESULTLIST::SearchTarget* owner, unsigned threads, std::shared_ptr<PROGRESS::Sink> dialog);
    // Ends the pool's threads, deletes every posted worker and releases the
    // sink.
    virtual ~Searcher();
    Searcher(const Searcher&) = delete;
    Searcher& operator=(const Searcher&) = delete;

    // Runs the search on the calling thread; returns when the searcher's own
    // sequence is over (posted workers may still run).
    virtual void start() = 0;

    // Posts a worker to the pool; the searcher owns it from now on.
    void Post(Worker* worker);
    // Waits without limit for every posted worker.
    void WaitAll();
    // Empties the pool's queue, cancels the running workers and sets the
    // cancel flag.
    virtual void Cancel();
    bool IsCancelled() const { return cancel.load() != 0; }

    RESULTLIST::SearchTarget* owner;
    std::unique_ptr<SYSTEM::ThreadPool> pool;
    std::atomic<int> cancel{0};
    std::vector<std::unique_ptr<Worker>> workers;
    // The progress of the search (may be null).
    std::shared_ptr<PROGRESS::Sink> dialog;

protected:
    CriticalSection _workers_lock;
};

// Base of the ping sweep searchers: a cancelled flag, the search target, the
// progress sink of the search and the callbacks a cancel runs.
class SearcherBase {
public:
    explicit SearcherBase(const PingSearchSettings& settings, const SEARCH::Services& services = {});
    virtual ~SearcherBase();
    SearcherBase(const SearcherBase&) = delete;
    SearcherBase& operator=(const SearcherBase&) = delete;

    virtual void start() = 0;

    bool IsCancelled() const { return _cancelled.load() != 0; }
    // Runs every cancel callback (the first sets the cancelled flag).
    void Cancel() { _cancel_dispatcher.CallAll(); }
    // A sink that shows nothing until the search's progress is shown.
    PROGRESS::Sink& ProgressDialog() { return *_dialog; }
    RESULTLIST::SearchTarget* ResultWindow() const { return _result_window; }

protected:
    // Shows the progress over the target (minimised in an unattended run)
    // and returns once the search has ended: `begin` starts the search, with
    // the shown sink as the search's, and the search calls the function it
    // is given when it has ended; the cancel button runs Cancel. `begin`
    // throws std::system_error when the search cannot start.
    int _run_progress(std::function<void(std::function<void()>)> begin, const std::wstring& traceName);

    std::atomic<int> _cancelled{0};
    RESULTLIST::SearchTarget* _result_window;
    std::shared_ptr<PROGRESS::Sink> _dialog;
    std::shared_ptr<PROGRESS::Runner> _progress;
    bool _minimise;
    // Serialises the creation of result rows.
    CriticalSection _lock;
    Dispatcher<void()> _cancel_dispatcher;
};
