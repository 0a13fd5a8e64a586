#include "search/ReacquisitionMacSearcher.h"

#include "results/SearchTarget.h"
#include "search/workers/ReacquireMacWorker.h"

ReacquisitionMacSearcher::ReacquisitionMacSearcher(RESULTLIST::SearchTarget* window, unsigned threads,
                                                   std::shared_ptr<PROGRESS::Sink> dialog_)
    : Searcher(window, threads, std::move(dialog_)), _workerThreads(threads) {
    if (!window) return;
    list = window->List();
    rows = window->ShownLParams();
}

void ReacquisitionMacSearcher::start() {
    auto* worker = new WORKER::ReacquireMacWorker(list, rows, _workerThreads);
    worker->finished = finished;
    if (dialog) worker->progress = dialog->Lower();
    Post(worker);
}
