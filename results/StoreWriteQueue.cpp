#include "results/StoreWriteQueue.h"

#include <algorithm>
#include <climits>
#include <mutex>
#include <unordered_map>

#include "foundation/Trace.h"

namespace RESULTLIST {

const std::vector<std::wstring>& StoredColumnNames() {
    static const std::vector<std::wstring> names{
        L"ipv4", L"ipv4_sort", L"ipv6",    L"ipv6_sort", L"host",   L"mac",    L"user",
        L"vendor", L"os",      L"ie",      L"dc",        L"mastbrows", L"virtual", L"icmp",
        L"domain", L"htype",   L"comment", L"date",      L"resno",  L"restime", L"restime_sort"};
    return names;
}

uint32_t StoredColumnBit(const std::wstring& name) {
    const auto& names = StoredColumnNames();
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return 1u << i;
    return 0;
}

namespace {

// The queues of the connections; stopped at the end of the program, before
// the connection itself goes.
class Queues {
public:
    ~Queues() {
        std::lock_guard<std::mutex> lock(_guard);
        for (auto& entry : _queues) {
            // A thread that cannot be stopped keeps its queue.
            if (entry.second->Stop()) entry.second.reset();
            else (void)entry.second.release();
        }
    }
    std::mutex _guard;
    std::map<SYSTEM::SqliteDb*, std::unique_ptr<StoreWriteQueue>> _queues;
};

}  // namespace

StoreWriteQueue* StoreWriteQueue::Of(SYSTEM::SqliteDb* db) {
    static Queues queues;
    std::lock_guard<std::mutex> lock(queues._guard);
    auto& queue = queues._queues[db];
    if (!queue) queue.reset(new StoreWriteQueue(db));
    return queue.get();
}

StoreWriteQueue::StoreWriteQueue(SYSTEM::SqliteDb* db) : _db(db) {
    _thread.reset(CreateThread(nullptr, 0, &StoreWriteQueue::_threadMain, this, 0, nullptr));
    _db->SetBacklog(this);
}

bool StoreWriteQueue::Stop() {
    _stop = true;
    _wake();
    return !_thread || WaitForSingleObject(_thread.get(), 5000) == WAIT_OBJECT_0;
}

StoreWriteQueue::~StoreWriteQueue() {
    // Stopped by now. No statement starts the backlog after this; the
    // statements go before the connection closes.
    _db->SetBacklog(nullptr);
    _statements.clear();
    for (Node* node : _taken) delete node;
    for (Node* node = _head.exchange(nullptr); node;) {
        Node* next = node->next;
        delete node;
        node = next;
    }
}

DWORD WINAPI StoreWriteQueue::_threadMain(void* self) {
    static_cast<StoreWriteQueue*>(self)->_loop();
    return 0;
}

void StoreWriteQueue::_loop() {
    while (!_stop) {
        if (!_held && _count.load() > 0) {
            _db->Settle(kBatch);
            continue;
        }
        AcquireSRWLockExclusive(&_wakeLock);
        // A writer that hands a write over after this store sees it and
        // wakes the thread; one that did before is seen in the count.
        _sleeping = true;
        if (!_woken && !_stop && (_held || _count.load() == 0))
            SleepConditionVariableSRW(&_wakeCv, &_wakeLock, _held ? 20 : INFINITE, 0);
        _woken = false;
        _sleeping = false;
        ReleaseSRWLockExclusive(&_wakeLock);
        // Woken by a write, the thread lets more come before it applies
        // them: a sweep hands over a row at a time from hundreds of
        // threads, and waking for each would cost a thread switch per row.
        // A statement of another thread applies what waits at once.
        if (!_stop && !_held && _count.load() > 0 && _count.load() < static_cast<long>(kBatch)) Sleep(kGatherMs);
    }
}

void StoreWriteQueue::_wake() {
    AcquireSRWLockExclusive(&_wakeLock);
    _woken = true;
    ReleaseSRWLockExclusive(&_wakeLock);
    WakeConditionVariable(&_wakeCv);
}

void StoreWriteQueue::Push(StoreWrite write) {
    auto* node = new Node;
    node->write = std::move(write);
    const long waiting = ++_count;
    Node* head = _head.load(std::memory_order_relaxed);
    do {
        node->next = head;
    } while (!_head.compare_exchange_weak(head, node));
    if (_sleeping.load() && _sleeping.exchange(false)) _wake();
    // Writers that outrun the thread apply the backlog themselves: one at a
    // time holds the connection, the others wait for it without taking the
    // processor, and whoever holds it applies all that waits.
    if (waiting > kWriterHelps) _db->Settle();
}

void StoreWriteQueue::HoldBackground(bool hold) {
    _held = hold;
    _wake();
}

int StoreWriteQueue::TakeFailures(long long handle, std::wstring* reason) {
    CSLock lock(_failureLock);
    auto it = _failures.find(handle);
    if (it == _failures.end()) return 0;
    const int failures = it->second.count;
    if (reason) *reason = std::move(it->second.first);
    _failures.erase(it);
    return failures;
}

void StoreWriteQueue::Forget(long long handle) {
    CSLock lock(_failureLock);
    _failures.erase(handle);
    _unstored.erase(_unstored.lower_bound({handle, INT_MIN}), _unstored.lower_bound({handle + 1, INT_MIN}));
    _anyUnstored = !_unstored.empty();
}

bool StoreWriteQueue::_isUnstored(const std::pair<long long, int>& key) {
    if (!_anyUnstored.load()) return false;
    CSLock lock(_failureLock);
    return _unstored.count(key) > 0;
}

void StoreWriteQueue::_setUnstored(const std::pair<long long, int>& key, bool unstored) {
    if (!unstored && !_anyUnstored.load()) return;
    CSLock lock(_failureLock);
    if (unstored) _unstored.insert(key);
    else _unstored.erase(key);
    _anyUnstored = !_unstored.empty();
}

void StoreWriteQueue::_take() {
    Node* node = _head.exchange(nullptr);
    // The list holds the newest first.
    std::vector<Node*> taken;
    for (; node; node = node->next) taken.push_back(node);
    _taken.insert(_taken.end(), taken.rbegin(), taken.rend());
}

void StoreWriteQueue::Run(SYSTEM::SqliteDb&, size_t limit) {
    _take();
    std::vector<Node*> batch;
    size_t done = 0;
    while (!_taken.empty() && done < limit) {
        batch.clear();
        while (!_taken.empty() && batch.size() < kBatch && done + batch.size() < limit) {
            batch.push_back(_taken.front());
            _taken.pop_front();
        }
        if (!_applyBatch(batch))
            for (Node* node : batch) _applyOne(node->write);
        done += batch.size();
        for (Node* node : batch) delete node;
        _count -= static_cast<long>(batch.size());
    }
}

SYSTEM::SqliteDb::Statement* StoreWriteQueue::_statement(bool insert, uint32_t columns) {
    auto& stmt = _statements[{insert, columns}];
    if (stmt) return stmt.get();
    const auto& names = StoredColumnNames();
    std::wstring sql;
    if (insert) {
        std::wstring marks;
        sql = L"INSERT INTO search_result ( ";
        for (size_t i = 0; i < names.size(); ++i) {
            if (!(columns & (1u << i))) continue;
            sql += names[i] + L" ,";
            marks += L"?,";
        }
        sql += L"handle ,lparam ) VALUES ( " + marks + L"?,? )";
    } else {
        sql = L"UPDATE search_result SET ";
        bool first = true;
        for (size_t i = 0; i < names.size(); ++i) {
            if (!(columns & (1u << i))) continue;
            sql += (first ? L"" : L" ,") + names[i] + L" = ?";
            first = false;
        }
        sql += L" WHERE handle = ? AND lparam = ?";
    }
    stmt = _db->Prepare(sql);
    return stmt.get();
}

bool StoreWriteQueue::_run(StoreWrite& write) {
    const bool insert = write.insert || _isUnstored({write.handle, write.lparam});
    SYSTEM::SqliteDb::Statement* stmt = _statement(insert, write.columns);
    return stmt && stmt->Run(write.values);
}

std::vector<StoreWrite*> StoreWriteQueue::_merge(const std::vector<Node*>& batch, std::deque<StoreWrite>& merged) {
    // Writes of one row become one statement at the place of its first: a
    // row's cells in one update, or a new row inserted with its cells.
    // Rows do not depend on each other, so only each row's own order counts.
    // The handed-over writes stay as they are (a failed batch runs them one
    // by one); a row with more than one write gets a copy to merge into.
    std::vector<StoreWrite*> order;
    order.reserve(batch.size());
    for (Node* node : batch) order.push_back(&node->write);
    // Places of the writes, by row and then by place.
    std::vector<size_t> byRow(batch.size());
    for (size_t i = 0; i < byRow.size(); ++i) byRow[i] = i;
    std::sort(byRow.begin(), byRow.end(), [&](size_t a, size_t b) {
        const StoreWrite &x = batch[a]->write, &y = batch[b]->write;
        return x.handle != y.handle ? x.handle < y.handle : x.lparam != y.lparam ? x.lparam < y.lparam : a < b;
    });
    size_t head = byRow.empty() ? 0 : byRow[0];
    for (size_t k = 1; k < byRow.size(); ++k) {
        const size_t place = byRow[k];
        const StoreWrite& write = batch[place]->write;
        const StoreWrite& first = batch[head]->write;
        if (write.handle != first.handle || write.lparam != first.lparam) {
            head = place;
            continue;
        }
        // A later write of the row goes into its first one.
        if (order[head] == &first) {
            merged.push_back(first);
            order[head] = &merged.back();
        }
        order[place] = nullptr;
        StoreWrite* into = order[head];
        std::vector<SYSTEM::SqlValue> values;
        values.reserve(into->values.size() + write.values.size());
        size_t a = 0, b = 0;
        for (uint32_t bit = 1; bit; bit <<= 1) {
            const bool inA = into->columns & bit, inB = write.columns & bit;
            if (inB) values.push_back(write.values[b]);
            else if (inA) values.push_back(std::move(into->values[a]));
            a += inA;
            b += inB;
        }
        values.push_back(write.handle);
        values.push_back(static_cast<long long>(write.lparam));
        into->columns |= write.columns;
        into->values = std::move(values);
    }
    order.erase(std::remove(order.begin(), order.end(), nullptr), order.end());
    return order;
}

bool StoreWriteQueue::_applyBatch(const std::vector<Node*>& nodes) {
    std::deque<StoreWrite> merged;
    const std::vector<StoreWrite*> batch = _merge(nodes, merged);
    if (!_db->Begin()) return false;
    std::vector<std::pair<long long, int>> stored;
    for (StoreWrite* each : batch) {
        StoreWrite& write = *each;
        const std::pair<long long, int> key{write.handle, write.lparam};
        const bool retried = !write.insert && _isUnstored(key);
        if (!_run(write)) {
            // Run again one by one: the failed write ends as in a
            // transaction of its own, the others as if it had not been.
            if (_db->InTransaction()) _db->Rollback();
            if (_db->InTransaction()) _db->End();
            return false;
        }
        if (retried) stored.push_back(key);
    }
    if (!_db->Commit()) {
        if (_db->InTransaction()) _db->Rollback();
        if (_db->InTransaction()) _db->End();
        return false;
    }
    for (const auto& key : stored) _setUnstored(key, false);
    return true;
}

void StoreWriteQueue::_applyOne(StoreWrite& write) {
    const std::pair<long long, int> key{write.handle, write.lparam};
    const bool insert = write.insert || _isUnstored(key);
    if (!_db->Begin()) {
        _failed(write);
        if (insert) _setUnstored(key, true);
        return;
    }
    bool ok = _run(write);
    if (!ok) _failed(write);
    // An update whose statement failed commits, as it changed nothing; an
    // insert that failed is rolled back.
    if (ok || !insert) {
        if (_db->InTransaction() && !_db->Commit()) {
            if (ok) _failed(write);
            ok = false;
        }
    }
    if (_db->InTransaction()) _db->Rollback();
    if (_db->InTransaction()) _db->End();
    if (insert) _setUnstored(key, !ok);
}

void StoreWriteQueue::_failed(const StoreWrite& write) {
    std::wstring reason = _db->GetError();
    const std::wstring detail = _db->GetDetail();
    if (!detail.empty() && detail != reason) reason += L" " + detail;
    CV_TRACE(write.insert ? L"SearchResultList::InsertRow" : L"SearchResultList::UpdateCell",
             reason + L" (lparam " + std::to_wstring(write.lparam) + L")");
    CSLock lock(_failureLock);
    Failures& failures = _failures[write.handle];
    if (failures.count++ == 0) failures.first = std::move(reason);
}

}  // namespace RESULTLIST
