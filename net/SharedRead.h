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
#include <exception>
#include <memory>
#include <vector>

#include "foundation/Synchronization.h"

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

    // A spacing above 0 keeps reads at least that many milliseconds apart
    // (start to start): callers that need a new read meanwhile wait for
    // the next one together. A sweep's threads each need a read that began
    // after their answer came, and reading the whole table back to back for
    // them costs more than it saves in waiting.
    explicit SharedRead(TableKind kind = TableKind::Neighbours, DWORD spacingMs = 0) : _kind(kind) {
        LARGE_INTEGER frequency;
        QueryPerformanceFrequency(&frequency);
        _spacing = static_cast<uint64_t>(frequency.QuadPart) * spacingMs / 1000;
        _msPerTick = frequency.QuadPart > 0 ? 1000.0 / static_cast<double>(frequency.QuadPart) : 0;
    }
    SharedRead(const SharedRead&) = delete;
    SharedRead& operator=(const SharedRead&) = delete;

    // `read` fills a value and answers NO_ERROR or an error code.
    template <class F>
    Result Get(F&& read) {
        const uint64_t since = TableFreshness::Since(_kind);
        // A slim lock held only briefly. Callers that wait do so each on a
        // flag of its own, not on one condition (README, "Performance notes").
        SlimHold hold(_lock);
        if (since != 0 ? (_finished > 0 && _lastMoment > since) : false) return _last;
        if (_reading) {
            auto waiter = std::make_unique<Waiter>();
            // A read that runs serves a caller whose moment it began after;
            // any other caller needs the next read.
            if (since != 0 && _runningMoment != 0 && _runningMoment > since) _forRunning.push_back(waiter.get());
            else _forNext.push_back(waiter.get());
            hold.unlock();
            if (waiter->flag.Wait(INFINITE) == kServed) return std::move(waiter->result);
            // Handed the next read: _reading stays set for it.
        } else {
            _reading = true;
            hold.unlock();
        }
        return _read(std::forward<F>(read));
    }

private:
    static constexpr LONG kServed = 1, kReadNext = 2;
    struct Waiter {
        SYSTEM::WaitFlag flag;
        Result result;
    };

    // Runs one read as the reader (_reading is set), serves its callers and
    // hands the next read to a caller that needs one.
    template <class F>
    Result _read(F&& read) {
        // Reads begin at least the spacing apart; callers that come
        // meanwhile wait for this one.
        uint64_t moment = TableMoment();
        if (_spacing > 0 && _lastMoment != 0 && moment - _lastMoment < _spacing) {
            Sleep(static_cast<DWORD>(static_cast<double>(_spacing - (moment - _lastMoment)) * _msPerTick) + 1);
            moment = TableMoment();
        }
        {
            // Every caller waiting so far asked before this read began.
            SlimGuard hold(_lock);
            _runningMoment = moment;
            _forRunning.insert(_forRunning.end(), _forNext.begin(), _forNext.end());
            _forNext.clear();
        }
        Result result;
        std::exception_ptr error;
        try {
            auto value = std::make_shared<V>();
            result.rc = read(*value);
            result.value = std::move(value);
        } catch (...) {
            // The other callers get a failed read; this one the exception.
            error = std::current_exception();
            result = Result{ERROR_NOT_ENOUGH_MEMORY, nullptr};
        }
        std::vector<Waiter*> served;
        Waiter* next = nullptr;
        {
            SlimGuard hold(_lock);
            ++_finished;
            _lastMoment = moment;
            _runningMoment = 0;
            _last = result;
            served.swap(_forRunning);
            if (!_forNext.empty()) {
                next = _forNext.front();
                _forNext.erase(_forNext.begin());
            } else {
                _reading = false;
            }
        }
        for (Waiter* waiter : served) {
            waiter->result = result;
            waiter->flag.Set(kServed);
        }
        if (next) next->flag.Set(kReadNext);
        if (error) std::rethrow_exception(error);
        return result;
    }

    TableKind _kind;
    // Guards everything below but the spacing.
    SlimLock _lock;
    uint64_t _finished = 0;
    // When the last finished read began, and the running one (0: none).
    uint64_t _lastMoment = 0, _runningMoment = 0;
    bool _reading = false;
    Result _last;
    // Callers waiting for the running read, and for the next one.
    std::vector<Waiter*> _forRunning, _forNext;
    uint64_t _spacing = 0;  // in TableMoment units
    double _msPerTick = 0;
};

}  // namespace IP
