#pragma once
// The MAC re-acquisition of the rows a search target shows: one job on the
// searcher's pool that looks the rows up on threads of its own.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "search/Searcher.h"

namespace RESULTLIST {
class SearchResultList;
}

class ReacquisitionMacSearcher : public Searcher {
public:
    // Takes the rows the target shows now: make it on the target's thread.
    // `threads` is both the pool's size and the job's number of lookup
    // threads.
    ReacquisitionMacSearcher(RESULTLIST::SearchTarget* window, unsigned threads, std::shared_ptr<PROGRESS::Sink> dialog);

    // Posts the job and returns at once; `finished` runs when it ends.
    void start() override;

    // The list and the rows (list parameters, in list-view order) the job
    // works on: the target's unless set here before start.
    RESULTLIST::SearchResultList* list = nullptr;
    std::vector<int> rows;
    // Runs once when the job ends, on the thread that ends it: it may only
    // post (see WORKER::ReacquireMacWorker::finished).
    std::function<void()> finished;

private:
    uint32_t _workerThreads;
};
