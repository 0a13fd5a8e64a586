#include "search/TracertSearcher.h"

#include "results/SearchTarget.h"
#include "search/workers/TracertWorker.h"

TracertSearcher::TracertSearcher(RESULTLIST::SearchTarget* window, std::shared_ptr<PROGRESS::Sink> dialog_,
                                 unsigned threads, std::wstring destination, uint16_t family, int32_t timeout,
                                 int32_t maxHop, bool resolveNames, std::wstring source)
    : Searcher(window, threads, std::move(dialog_)), list(window ? window->List() : nullptr),
      _destination(std::move(destination)), _source(std::move(source)), _family(family), _timeout(timeout),
      _maxHop(maxHop), _resolveNames(resolveNames),
      _hopEvents(static_cast<size_t>(maxHop > 0 ? maxHop : 0) + 1, nullptr) {}

TracertSearcher::~TracertSearcher() {
    // The hops read the events until they are done: end them first.
    pool.reset();
    workers.clear();
    for (HANDLE& event : _hopEvents) {
        if (event) CloseHandle(event);
        event = nullptr;
    }
}

void TracertSearcher::start() {
    _stopEvent.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    for (int32_t hop = 1; hop <= _maxHop && !IsCancelled(); ++hop) {
        HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (!event || !_stopEvent) {
            if (event) CloseHandle(event);
            return;
        }
        _hopEvents[hop] = event;
        Post(new WORKER::TracertWorker(list, dialog, &_hopEvents, _stopEvent.get(), _destination, _source, _family,
                                       static_cast<uint32_t>(_timeout), static_cast<uint32_t>(hop),
                                       static_cast<uint32_t>(_maxHop), _resolveNames));
        if (hop == _maxHop) break;
        WaitForSingleObject(event, INFINITE);
        // A hop that ended the route, or a cancel that came between two
        // hops (a hop taken by a pool thread just before the cancel runs
        // unaware of it), stops the posting.
        if (WaitForSingleObject(_stopEvent.get(), 0) == WAIT_OBJECT_0 || IsCancelled()) break;
    }
}
