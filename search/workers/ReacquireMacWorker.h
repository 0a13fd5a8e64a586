#pragma once
// Takes the MAC address, vendor and virtual-machine mark of the rows a result
// window shows again, from the neighbour tables as they are now, on threads
// of its own.
//
// The job never touches a window: the rows are taken on the window's thread
// when the job is made, the new texts go to the store and reach the list view
// through the list's posted cell updates, and the end is reported through a
// callback that may only post.

#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/Progress.h"
#include "foundation/Worker.h"

namespace RESULTLIST {
class SearchResultList;
}

namespace WORKER {

class ReacquireMacWorker : public Worker_Base {
public:
    // One row as it was shown: its list parameter and its texts of the
    // columns IPV4, IPV6 and NET.
    struct Row {
        int lparam = -1;
        std::unordered_map<int, std::wstring> texts;
    };

    // The rows `lparams` (the items of the list view, in their order) of the
    // list's current page; call on the list view's thread. `threads` is the
    // number of lookup threads at most.
    ReacquireMacWorker(RESULTLIST::SearchResultList* list, const std::vector<int>& lparams, uint32_t threads);
    ~ReacquireMacWorker() override = default;

    void exec() override;
    // Runs `finished` once, then signals done: at the end of exec, or when a
    // cancel comes before exec started (a job dropped from the pool's queue).
    void SetDone() override;

    const std::vector<Row>& Rows() const { return _rows; }

    // Called once when the job ends, on whichever thread ends it (while the
    // pool's lock may be held): it must not wait for another thread.
    std::function<void()> finished;
    // Counts the rows done, when set (range: the number of rows).
    std::shared_ptr<PROGRESS::Bar> progress;
    // Tests: asked before each lookup thread is started (its number from 0);
    // false makes that start fail as when the system has no thread to give.
    static std::function<bool(int)> threadStartHook;

    // The new MAC, vendor and mark of a row; false when no lookup could run
    // (no address, and no name or one that resolves in neither family).
    static bool NewTexts(const Row& row, std::wstring& mac, std::wstring& vendor, std::wstring& mark);

private:
    void _acquire();
    void _update(const Row& row);

    RESULTLIST::SearchResultList* _list;
    uint32_t _threads;
    std::vector<Row> _rows;
    std::atomic<bool> _finishedRun{false};
};

}  // namespace WORKER
