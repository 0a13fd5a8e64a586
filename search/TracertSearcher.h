#pragma once
// The route search: one hop worker after the other, each posted once the hop
// before it has written its row, until a hop ends the route, the search is
// cancelled or the maximum hop count is reached.

#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/UniqueHandle.h"
#include "search/Searcher.h"

namespace RESULTLIST {
class SearchResultList;
}

class TracertSearcher : public Searcher {
public:
    TracertSearcher(RESULTLIST::SearchTarget* window, std::shared_ptr<PROGRESS::Sink> dialog, unsigned threads,
                    std::wstring destination, uint16_t family, int32_t timeout, int32_t maxHop, bool resolveNames,
                    std::wstring source);
    // Ends the pool and deletes the hops before their events are closed.
    ~TracertSearcher() override;

    void start() override;

    // The list the rows go to: the target's list unless one is given here.
    RESULTLIST::SearchResultList* list = nullptr;

private:
    std::wstring _destination;
    std::wstring _source;
    uint16_t _family;
    int32_t _timeout;
    int32_t _maxHop;
    bool _resolveNames;
    std::vector<HANDLE> _hopEvents;
    SYSTEM::UniqueHandle _stopEvent;
};
