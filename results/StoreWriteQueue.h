#pragma once
// The cell writes of all result lists on one connection, handed over by the
// writing threads without waiting and applied in the order handed over.
//
// A writer only links its write into a lock-free list; one thread of the
// queue applies the writes, many in one transaction, and any statement that
// another thread starts on the connection applies the rest first (the
// connection's backlog), so a read always sees every write made before it.
// Each write keeps the effect it has as a transaction of its own: the writes
// of one row in a batch go into one statement (rows do not depend on each
// other), and when a statement of a batch fails, the batch is rolled back
// and its writes run one by one, each in its own transaction. A failed
// write is traced and counted for its list, and the list's owner learns of
// it when it settles the writes (SearchResultList::SettleWrites).

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "foundation/CriticalSection.h"
#include "foundation/SqliteDb.h"
#include "foundation/UniqueHandle.h"

namespace RESULTLIST {

// The stored columns of search_result that a write can set, as bits of a
// write's column set, in this order.
const std::vector<std::wstring>& StoredColumnNames();
// The bit of a stored column name; 0 for an unknown name.
uint32_t StoredColumnBit(const std::wstring& name);

// One write: a new row, or new texts for cells of a stored row. The values
// go with the set bits of `columns`, lowest bit first.
struct StoreWrite {
    long long handle = 0;
    int lparam = -1;
    bool insert = false;
    uint32_t columns = 0;
    std::vector<SYSTEM::SqlValue> values;
};

class StoreWriteQueue : public SYSTEM::SqliteDb::Backlog {
public:
    // The queue of the connection; made and attached at the first call,
    // stopped at the end of the program.
    static StoreWriteQueue* Of(SYSTEM::SqliteDb* db);
    ~StoreWriteQueue() override;
    // Ends the queue's thread; false when it did not end in time.
    bool Stop();
    StoreWriteQueue(const StoreWriteQueue&) = delete;
    StoreWriteQueue& operator=(const StoreWriteQueue&) = delete;

    // Any thread: hands a write over. A writer that finds many writes
    // waiting applies them itself before it returns.
    void Push(StoreWrite write);
    // Until every write handed over before has been applied.
    void Settle() { _db->Settle(); }
    // Writes of a list that failed since the last call (0 when none), with
    // the database's reason for the first of them.
    int TakeFailures(long long handle, std::wstring* reason = nullptr);
    // Drops what the queue remembers of a list that is gone.
    void Forget(long long handle);
    // Tests: while held, the queue's own thread applies nothing, so writes
    // wait until a statement of another thread applies them.
    void HoldBackground(bool hold);

    bool Pending() const override { return _count.load() > 0; }
    void Run(SYSTEM::SqliteDb& db, size_t limit) override;

    static constexpr size_t kBatch = 4096;       // writes per transaction and per turn of the thread
    static constexpr long kWriterHelps = 32768;  // waiting writes at which a writer applies them itself
    static constexpr DWORD kGatherMs = 5;        // how long the thread lets writes gather once woken

private:
    struct Node {
        Node* next = nullptr;
        StoreWrite write;
    };
    explicit StoreWriteQueue(SYSTEM::SqliteDb* db);
    static DWORD WINAPI _threadMain(void* self);
    void _loop();
    // Moves the handed-over writes, oldest first, behind the taken ones.
    void _take();
    // Applies writes as one transaction; false when that failed as a whole.
    bool _applyBatch(const std::vector<Node*>& nodes);
    std::vector<StoreWrite*> _merge(const std::vector<Node*>& batch, std::deque<StoreWrite>& merged);
    // Applies one write as its own transaction.
    void _applyOne(StoreWrite& write);
    bool _run(StoreWrite& write);
    SYSTEM::SqliteDb::Statement* _statement(bool insert, uint32_t columns);
    void _failed(const StoreWrite& write);
    bool _isUnstored(const std::pair<long long, int>& key);
    void _setUnstored(const std::pair<long long, int>& key, bool unstored);

    SYSTEM::SqliteDb* _db;
    std::atomic<Node*> _head{nullptr};
    std::atomic<long> _count{0};  // handed over and not yet applied
    std::atomic<bool> _sleeping{false};
    std::atomic<bool> _stop{false};
    std::atomic<bool> _held{false};
    // Wakes the thread. A slim lock and condition variable rather than an
    // event: under Wine every event call and every wait on one is a trip to
    // the wine server, and during a sweep the thread is woken about once a
    // row. `_woken` is guarded by `_wakeLock`.
    void _wake();
    SRWLOCK _wakeLock = SRWLOCK_INIT;
    CONDITION_VARIABLE _wakeCv = CONDITION_VARIABLE_INIT;
    bool _woken = false;
    SYSTEM::UniqueHandle _thread;
    // Under the connection's lock: taken from the list, not yet applied;
    // prepared statements by kind and column set.
    std::deque<Node*> _taken;
    std::map<std::pair<bool, uint32_t>, std::unique_ptr<SYSTEM::SqliteDb::Statement>> _statements;
    // Failed writes by list, and rows whose insert failed (a later write to
    // such a row inserts it).
    struct Failures {
        int count = 0;
        std::wstring first;
    };
    CriticalSection _failureLock;
    std::map<long long, Failures> _failures;
    std::set<std::pair<long long, int>> _unstored;
    std::atomic<bool> _anyUnstored{false};
};

}  // namespace RESULTLIST
