#include "search/SearchThread.h"

#include <system_error>

#include "foundation/Trace.h"
#include "search/Searcher.h"
#include "foundation/Synchronization.h"

SearchThread::SearchThread(std::unique_ptr<Searcher> searcher) : _searcher(std::move(searcher)) {}

SearchThread::~SearchThread() {
    if (_thread && _thread->joinable()) _thread->join();
}

void SearchThread::start(std::function<void()> completion) {
    if (_thread) return;
    if (const auto hook = StartSlot::Current(); hook && !hook())
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    try {
        _thread = std::make_unique<std::thread>([this, completion = std::move(completion)]() mutable {
            _run(std::move(completion));
        });
    } catch (const std::system_error&) {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    }
}

void SearchThread::_run(std::function<void()> completion) {
    static const wchar_t* const kName = L"`anonymous-namespace'::SearchThread::start";
    CV_TRACE(kName, L"検索開始");
    if (_searcher) {
        _searcher->start();
        // Workers posted before start returned are in the list; start
        // itself waited for those it had to.
        _searcher->WaitAll();
    }
    CV_TRACE(kName, L"検索完了");
    std::unique_ptr<Searcher> gone;
    {
        SlimGuard guard(_lock);
        _done = true;
        gone = std::move(_searcher);
    }
    gone.reset();
    if (completion) completion();
}

bool SearchThread::IsDone() const {
    SlimGuard guard(_lock);
    return _done;
}

bool SearchThread::Cancel() {
    SlimGuard guard(_lock);
    if (_done || !_searcher) return false;
    _searcher->Cancel();
    return true;
}
