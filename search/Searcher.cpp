#include "search/Searcher.h"

#include "results/SearchResultDlg.h"

Searcher::Searcher(SearchResultDlg* owner_, unsigned threads, std::shared_ptr<SearchProgressDialog> dialog_)
    : owner(owner_), pool(std::make_unique<SYSTEM::ThreadPool>(threads)), dialog(std::move(dialog_)) {}

Searcher::~Searcher() {
    pool.reset();
    workers.clear();
    dialog.reset();
}

void Searcher::Post(Worker* worker) {
    CSLock lock(_workers_lock);
    workers.emplace_back(worker);
    pool->Push(worker);
}

void Searcher::WaitAll() {
    // Workers may post further workers while the list is waited for.
    for (size_t i = 0;; ++i) {
        Worker* worker = nullptr;
        {
            CSLock lock(_workers_lock);
            if (i >= workers.size()) return;
            worker = workers[i].get();
        }
        worker->Wait(INFINITE);
    }
}

void Searcher::Cancel() {
    cancel = 1;
    pool->CancelAll();
}

SearcherBase::SearcherBase(const PingSearchSettings& settings)
    : _result_window(settings.resultWindow), _dialog(settings.unattended, false, 2147483647) {
    _cancel_dispatcher.Add([this] { _cancelled = 1; });
}

SearcherBase::~SearcherBase() { _cancel_dispatcher.Clear(); }
