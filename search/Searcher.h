#pragma once
// The bases of the searchers. A searcher does the work of one search on the
// search thread: it runs workers on its own threads and turns what they
// report into rows of the result window's list.

#include <windows.h>

#include <atomic>
#include <memory>
#include <vector>

#include "foundation/CriticalSection.h"
#include "foundation/ThreadPool.h"
#include "foundation/Worker.h"
#include "search/Dispatcher.h"
#include "search/PingSearchSettings.h"
#include "search/SearchProgressDialog.h"

class SearchResultDlg;

// Base of the searchers that post workers to a pool of their own.
class Searcher {
public:
    Searcher(SearchResultDlg* owner, unsigned threads, std::shared_ptr<SearchProgressDialog> dialog);
    // Ends the pool's threads, deletes every posted worker and releases the
    // dialog.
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

    SearchResultDlg* owner;
    std::unique_ptr<SYSTEM::ThreadPool> pool;
    std::atomic<int> cancel{0};
    std::vector<std::unique_ptr<Worker>> workers;
    std::shared_ptr<SearchProgressDialog> dialog;

protected:
    CriticalSection _workers_lock;
};

// Base of the ping sweep searchers: a cancelled flag, the result window, the
// progress dialog of the search and the callbacks a cancel runs.
class SearcherBase {
public:
    explicit SearcherBase(const PingSearchSettings& settings);
    virtual ~SearcherBase();
    SearcherBase(const SearcherBase&) = delete;
    SearcherBase& operator=(const SearcherBase&) = delete;

    virtual void start() = 0;

    bool IsCancelled() const { return _cancelled.load() != 0; }
    // Runs every cancel callback (the first sets the cancelled flag).
    void Cancel() { _cancel_dispatcher.CallAll(); }
    SearchProgressDialog& ProgressDialog() { return _dialog; }
    SearchResultDlg* ResultWindow() const { return _result_window; }

protected:
    std::atomic<int> _cancelled{0};
    SearchResultDlg* _result_window;
    SearchProgressDialog _dialog;
    // Serialises the creation of result rows.
    CriticalSection _lock;
    Dispatcher<void()> _cancel_dispatcher;
};
