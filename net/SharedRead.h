#pragma once
// One read of a system table shared by the threads that ask for it at the
// same time. A caller is only ever served by a read that began after it
// asked, so what it gets is as fresh as a read of its own; while one read
// runs, the callers that come meanwhile wait and share the next one.
//
// A caller that only needs the table as it was after some moment of its own
// (for example: after an echo reply came, whose neighbour entry the table
// must show) says so with a TableFreshness on its thread; then any read that
// began after that moment serves it, also one that has already ended.

#include <windows.h>

#include <cstdint>
#include <memory>

namespace IP {

// Moments for TableFreshness: a monotonic counter of high resolution.
inline uint64_t TableMoment() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<uint64_t>(now.QuadPart);
}

// The kinds of table whose reads may be shared: the neighbour tables change
// with every host that answers, the adapter tables only when the machine's
// own interfaces change.
enum class TableKind { Neighbours, Adapters };

// While it lives, the table reads of this thread may be served by any read
// that began after the given moment of their kind (a TableMoment taken after
// what the tables must show had happened).
class TableFreshness {
public:
    explicit TableFreshness(uint64_t since) : TableFreshness(since, since) {}
    TableFreshness(uint64_t neighbours, uint64_t adapters)
        : _neighbours(neighbours), _adapters(adapters), _outer(Innermost()) {
        TlsSetValue(Slot(), this);
    }
    ~TableFreshness() { TlsSetValue(Slot(), _outer); }
    TableFreshness(const TableFreshness&) = delete;
    TableFreshness& operator=(const TableFreshness&) = delete;
    // The moment of this thread's innermost TableFreshness for the kind; 0
    // when none.
    static uint64_t Since(TableKind kind) {
        const TableFreshness* inner = Innermost();
        if (!inner) return 0;
        return kind == TableKind::Adapters ? inner->_adapters : inner->_neighbours;
    }

private:
    // A slot of the system's own thread storage: the compiler's thread-local
    // variables with destructors are not safe at thread exit with this
    // runtime, and a pointer fits every build.
    static DWORD Slot() {
        static const DWORD slot = TlsAlloc();
        return slot;
    }
    static TableFreshness* Innermost() { return static_cast<TableFreshness*>(TlsGetValue(Slot())); }
    uint64_t _neighbours, _adapters;
    TableFreshness* _outer;
};

template <class V>
class SharedRead {
public:
    struct Result {
        DWORD rc = NO_ERROR;
        std::shared_ptr<const V> value;
    };

    explicit SharedRead(TableKind kind = TableKind::Neighbours) : _kind(kind) {}
    SharedRead(const SharedRead&) = delete;
    SharedRead& operator=(const SharedRead&) = delete;

    // `read` fills a value and answers NO_ERROR or an error code.
    template <class F>
    Result Get(F&& read) {
        const uint64_t since = TableFreshness::Since(_kind);
        // A slim lock and its condition variable: their waits stay inside
        // the process (under Wine the standard ones go to the wine server).
        AcquireSRWLockExclusive(&_lock);
        // Without a moment of the caller's, a read that is running began
        // before this call: the next one serves it.
        const uint64_t wanted = _started + 1;
        for (;;) {
            if (since != 0 ? (_finished > 0 && _lastMoment > since) : _finished >= wanted) {
                Result last = _last;
                ReleaseSRWLockExclusive(&_lock);
                return last;
            }
            if (_reading) {
                SleepConditionVariableSRW(&_done, &_lock, INFINITE, 0);
                continue;
            }
            _reading = true;
            const uint64_t mine = ++_started;
            const uint64_t moment = TableMoment();
            ReleaseSRWLockExclusive(&_lock);
            Result result;
            try {
                auto value = std::make_shared<V>();
                result.rc = read(*value);
                result.value = std::move(value);
            } catch (...) {
                AcquireSRWLockExclusive(&_lock);
                _finish(mine, moment, Result{ERROR_NOT_ENOUGH_MEMORY, nullptr});
                ReleaseSRWLockExclusive(&_lock);
                throw;
            }
            AcquireSRWLockExclusive(&_lock);
            _finish(mine, moment, std::move(result));
        }
    }

private:
    void _finish(uint64_t number, uint64_t moment, Result result) {
        _reading = false;
        _finished = number;
        _lastMoment = moment;
        _last = std::move(result);
        WakeAllConditionVariable(&_done);
    }

    TableKind _kind;
    SRWLOCK _lock = SRWLOCK_INIT;
    CONDITION_VARIABLE _done = CONDITION_VARIABLE_INIT;
    uint64_t _started = 0, _finished = 0;
    // When the last finished read began.
    uint64_t _lastMoment = 0;
    bool _reading = false;
    Result _last;
};

}  // namespace IP
