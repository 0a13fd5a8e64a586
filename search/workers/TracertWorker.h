#pragma once
// One hop of a route search: an echo with the hop number as its hop limit,
// one row (hop number, answering address, host name, response time), the
// progress of the search, and whether the route ends with this hop.

#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/CriticalSection.h"
#include "foundation/Progress.h"
#include "foundation/Worker.h"

namespace RESULTLIST {
class SearchResultList;
}

namespace WORKER {

class TracertWorker : public Worker_Base {
public:
    // `hopEvents` has an entry per hop number (index 0 unused); the hop sets
    // its own entry once its row is written, and `stopEvent` when the route
    // ends with it.
    TracertWorker(RESULTLIST::SearchResultList* list, std::shared_ptr<PROGRESS::Sink> dialog,
                  const std::vector<HANDLE>* hopEvents, HANDLE stopEvent, std::wstring destination,
                  std::wstring source, uint16_t family, uint32_t timeout, uint32_t hop, uint32_t maxHop,
                  bool resolveName);
    // Waits for the sub-jobs and deletes them.
    ~TracertWorker() override;

    void exec() override;
    // Cancels the running sub-jobs. A hop dropped before it started ends the
    // route: it sets the stop event and its hop event, so that nobody waits
    // for it.
    void Cancel() override;

    // The texts of a row for a result code; false when the code writes no
    // row and ends the route.
    struct Outcome {
        std::wstring address;
        std::wstring time;
        bool lastHop = false;
        bool clearName = false;
    };
    static bool Decide(int code, const std::wstring& address, unsigned roundTrip, uint32_t hop, uint32_t maxHop,
                       Outcome& out);

private:
    bool _cancelled() const;
    void _run_sub_job(Worker* job);
    void _set_status(uint32_t hop);
    void _signal(bool stop);

    RESULTLIST::SearchResultList* _list;
    std::shared_ptr<PROGRESS::Sink> _dialog;
    const std::vector<HANDLE>* _hopEvents;
    HANDLE _stopEvent;
    std::wstring _destination;
    std::wstring _source;
    uint16_t _family;
    uint32_t _timeout;
    uint32_t _hop;
    uint32_t _maxHop;
    bool _resolveName;
    std::vector<std::unique_ptr<Worker>> _subJobs;
    CriticalSection _lock;
};

}  // namespace WORKER
