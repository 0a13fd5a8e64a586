#include "search/Searcher.h"

#include "results/SearchTarget.h"

Searcher::Searcher(RESULTLIST::SearchTarget* owner_, unsigned threads, std::shared_ptr<PROGRESS::Sink> dialog_)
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

SearcherBase::SearcherBase(const PingSearchSettings& settings, const SEARCH::Services& services)
    : _result_window(settings.resultWindow),
      _dialog(std::make_shared<PROGRESS::QuietSink>()),
      _progress(services.Progress()),
      _minimise(settings.unattended) {
    _cancel_dispatcher.Add([this] { _cancelled = 1; });
}

SearcherBase::~SearcherBase() { _cancel_dispatcher.Clear(); }

int SearcherBase::_run_progress(std::function<void(std::function<void()>)> begin, const std::wstring& traceName) {
    PROGRESS::FunctionWork work(
        [this, &begin](std::shared_ptr<PROGRESS::Sink> sink, std::function<void()> done) {
            _dialog = std::move(sink);
            begin(std::move(done));
        },
        [this] { Cancel(); });
    PROGRESS::Look look;
    look.minimise = _minimise;
    look.traceName = traceName;
    return _progress->Run(work, look, _result_window ? _result_window->MdiChildHandle() : nullptr);
}
