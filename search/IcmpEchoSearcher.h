#pragma once
// The ping sweep: one ICMP echo to every address of the search scope through
// the process-wide echo engine, several addresses at a time on the sweep's
// own threads, paced by a ticker, while its progress is shown over the search
// target. An address that answers (or, on request, any address) becomes a row
// of the target's list, with further host information for answering hosts.

#include <winsock2.h>
#include <ws2tcpip.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "foundation/ServiceSlot.h"
#include "foundation/Synchronization.h"
#include "foundation/UniqueHandle.h"
#include "foundation/Worker.h"
#include "net/AddrRange.h"
#include "net/IcmpEcho.h"
#include "search/HostRecords.h"
#include "search/PingSearchSettings.h"
#include "search/Searcher.h"
#include "search/SweepStageTimes.h"

namespace RESULTLIST {
class SearchResultRow;
}

// What one entry of a sweep's scope is: an IPv4 half-open range [start, end)
// in network byte order, or the known IPv6 addresses of one range.
template <class T>
struct ScopeOfT;
template <>
struct ScopeOfT<in_addr> {
    using type = std::pair<uint32_t, uint32_t>;
};
template <>
struct ScopeOfT<in6_addr> {
    using type = std::set<in6_addr, IP::In6Less>;
};
template <class T>
using ScopeOf = typename ScopeOfT<T>::type;

// A bounded first-in-first-out queue of owned addresses between the sweep's
// producer and its threads; a null pointer is the end mark of one thread.
template <class T>
class AddressQueue {
public:
    explicit AddressQueue(uint32_t capacity);
    // Deletes the addresses still queued.
    ~AddressQueue();
    AddressQueue(const AddressQueue&) = delete;
    AddressQueue& operator=(const AddressQueue&) = delete;

    // Blocks while the queue is full, then until half of it is taken.
    void Push(T* item);
    // Blocks while the queue is empty.
    T* Pop();
    size_t Size();

private:
    // A push wakes one waiting thread, not all of them: with hundreds of
    // sweep threads waiting, waking every one for each address would cost
    // more than the echo itself.
    std::deque<T*> _items;
    uint32_t _capacity;
    int _pushersWaiting = 0;  // pushes waiting for room (guarded by _lock)
    SlimLock _lock;
    SlimCondition _not_full;
    SlimCondition _not_empty;
};

template <class T>   // in_addr or in6_addr
class IcmpEchoSearcher : public SearcherBase {
public:
    static constexpr int kFamily = std::is_same_v<T, in_addr> ? AF_INET : AF_INET6;
    using Engine = IP::ICMPEcho<kFamily>;

    IcmpEchoSearcher(const T& source, const PingSearchSettings& settings, const SEARCH::Services& services = {});
    ~IcmpEchoSearcher() override;

    // IPv4: half-open ranges [start, end) in network byte order; IPv6: per
    // range the known addresses. Filled before start.
    std::vector<ScopeOf<T>> scope;

    // Shows the progress over the search target and runs the sweep; returns
    // when the sweep has ended.
    void start() override;

    // The number of addresses of the scope.
    uint64_t CountAddresses() const;
    // Calls the function for every address of the scope in walk order; stops
    // when it returns false.
    template <class F>
    void WalkScope(F&& visit) const;

    // Tests: asked before each sweep thread is started (its number from 0);
    // false makes that start fail as when the system has no thread to give.
    struct ThreadStartSeam;
    using ThreadStartSlot = SYSTEM::Slot<SYSTEM::HookSeam<ThreadStartSeam, bool(int index)>>;
    // Tests: the ticker waits through it (the milliseconds until its next
    // request is due) instead of its own wait, as a coarse system timer
    // whose waits last longer than asked.
    struct TickWaitSeam;
    using TickWaitSlot = SYSTEM::Slot<SYSTEM::HookSeam<TickWaitSeam, void(DWORD ms)>>;
    // Tests: the ticker takes the reading that it counts the due requests
    // from (under the pace lock) through it instead of reading the
    // performance counter itself, so that a test can hand it a reading older
    // than the moment the pace counts from. Its wait until the next request
    // reads the counter itself. Asked once when the ticker starts.
    struct TickClockSeam;
    using TickClockSlot = SYSTEM::Slot<SYSTEM::HookSeam<TickClockSeam, uint64_t()>>;
#ifdef CORVALE_SWEEP_STAGES
    // Measuring programs: where the sweeps' time goes (null: not measured).
    static std::atomic<SEARCH::SweepStageTimes*> stageTimes;
#endif

private:
    void _attach_echo();
    void _detach_echo();
    // Starts the sweep and the ticker; `done` runs when the sweep has ended.
    void _begin(std::function<void()> done);
    void _exec();
    // One sweep thread: addresses from the queue until its end mark.
    void _sweep_worker(AddressQueue<T>& queue);
    static unsigned __stdcall _sweep_thread_main(void* start);
    // What a sweep thread is started with; the thread owns it.
    struct SweepStart {
        IcmpEchoSearcher* searcher;
        AddressQueue<T>* queue;
        volatile LONG* entered;  // counts the threads that run
    };
    // The ticker: lets go of the requests due since the sweep began.
    void _tick();
    // Waits up to the time-out for the ticker to be stopped.
    void _tick_wait(DWORD timeoutMs);
    // The host information worker a sweep thread is running, for a cancel
    // to reach. Each sweep thread puts one callback in the cancel list for
    // the whole sweep: one for every worker would take the list's lock,
    // shared by all the threads, several times an address.
    struct RunningWorker {
        SlimLock lock;
        Worker* worker = nullptr;
    };
    void _search(const T& address, RunningWorker& running);
    // Takes a request the ticker let go of, waiting for the next one when
    // none is left; false when the sweep was cancelled.
    bool _wait_tick();
    // Wakes every thread waiting for a tick (a cancel).
    void _wake_tick_waiters();
    HostAddrMap _gather_additional_informations(RESULTLIST::SearchResultRow* row, const std::wstring& text,
                                                RunningWorker& running);
    void _add_result(RESULTLIST::SearchResultRow* row, const HostAddrMap& map);
    // The lock of one key address: a lookup and the insert that follows it
    // run under the lock of the address they are about, so two threads can
    // never add the same address twice, while threads busy with different
    // addresses do not queue behind each other's database work. Beside the
    // lock, the key addresses of its share that have a row in the list: an
    // address not among them has none, and needs no lookup.
    struct KeyShare {
        CriticalSection lock;
        std::unordered_set<std::wstring> keys;
    };
    KeyShare& _key_share(const std::wstring& address);
    std::array<KeyShare, 61> _key_shares;
    // Whether the key sets hold every key address of the list (the list's
    // rows could be read when the sweep began).
    bool _keys_known = false;
    // When the sweep began: the machine's own adapters, read once after it,
    // serve the whole sweep.
    uint64_t _sweep_moment = 0;
    void _learn_keys();
    // Runs a host information worker here, cancelled by a cancel of the sweep.
    template <class W>
    void _run_worker(W& worker, RunningWorker& running);

    T _source;
    uint32_t _ping_timeout, _ping_ttl, _ping_interval;
    bool _use_arp, _answering_only, _resolve;
    int32_t _thread_max;
    bool _log_requests, _log_replies, _overwrite;
    uint32_t _reverse_lookup_timeout;
    int32_t _host_info_timeout;
    Engine* _echo = nullptr;
    // The echo logs this sweep asked for, observing the engine while it runs.
    std::unique_ptr<typename Engine::Observer> _echo_log;
    std::function<void()> _done;
    std::unique_ptr<std::thread> _sweep_thread;
    std::unique_ptr<std::thread> _ticker_thread;
    // Set before the ticker starts and cleared to end it.
    std::atomic<bool> _ticking{false};
    // Pacing, guarded by _tick_lock: the first request leaves at once and
    // sets _tick_began (performance counter); from then on the ticker raises
    // _tick_released to the number of requests due since; a sweep thread
    // takes one (_tick_taken) before each echo, or waits for the next in
    // line. One that takes a request due more than a timer period
    // (_tick_tolerance) before moves _tick_began on. Each waiter has a flag
    // of its own (see WaitFlag), woken oldest first. The interval and the
    // tolerance, in performance counter units, are set before the ticker
    // starts.
    uint64_t _tick_interval = 0;
    uint64_t _tick_tolerance = 0;
    SlimLock _tick_lock;
    uint64_t _tick_began = 0;
    uint64_t _tick_released = 0;
    uint64_t _tick_taken = 0;
    std::deque<SYSTEM::WaitFlag*> _tick_waiters;
};

template <class T>
template <class F>
void IcmpEchoSearcher<T>::WalkScope(F&& visit) const {
    if constexpr (std::is_same_v<T, in_addr>) {
        for (const auto& range : scope) {
            uint32_t a = range.first;
            while (a != range.second) {
                in_addr address{};
                address.S_un.S_addr = a;
                if (!visit(address)) return;
                a = htonl(ntohl(a) + 1);
            }
        }
    } else {
        for (const auto& set : scope) {
            for (const auto& address : set) {
                if (!visit(address)) return;
            }
        }
    }
}

extern template class IcmpEchoSearcher<in_addr>;
extern template class IcmpEchoSearcher<in6_addr>;
