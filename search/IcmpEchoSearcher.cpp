#include "search/IcmpEchoSearcher.h"


#include <algorithm>
#include <cstring>
#include <map>
#include <system_error>

#include "foundation/ScopeExit.h"
#include "foundation/TimeText.h"
#include "foundation/UniqueHandle.h"
#include "foundation/Trace.h"
#include "net/IPAddrConverter.h"
#include "net/MacInfo.h"
#include "net/PortProbe.h"
#include "net/SharedRead.h"
#include "results/SearchResultList.h"
#include "results/SearchResultRow.h"
#include "results/SearchTarget.h"
#include "search/EchoLog.h"
#include "search/HostRecords.h"
#include "search/workers/HostNameWoker.h"
#include "search/workers/IEWorker.h"
#include "search/workers/MacWorker.h"
#include "search/workers/OtherIPWorker.h"
#include "search/workers/ServerInfoWorker.h"
#include "search/workers/WkstaInfoWorker.h"
#include "search/workers/WkstaUserWorker.h"
#include "search/RowCells.h"
#include "settings/DisplayItems.h"

using RESULTLIST::SearchResultList;
using RESULTLIST::SearchResultRow;

namespace {

using namespace ROWCELL;


// Sweep threads started but not yet running, at most.
constexpr LONG kThreadsOnTheirWay = 16;
// How late a timed wait may end: the system timer's period when nothing has
// raised its resolution (15.6 ms on Windows).
constexpr uint64_t kTimerPeriodMs = 16;
// Address space reserved for the stack of each sweep thread. The program's
// default (2 MiB) would take 2 GiB of a 32-bit process's address space for
// the 1,024 threads of the largest sweep; what a sweep thread runs (the
// echo, the host information workers, name lookups) needs far less.
constexpr unsigned kSweepThreadStack = 256 * 1024;

// Ping status of the ICMP type of an answer.
const std::map<int, int>& ReplyTypeTable(int family) {
    static const std::map<int, int> v4{{0, 0}, {11, 2}, {3, 3}};
    static const std::map<int, int> v6{{129, 0}, {3, 2}, {1, 3}};
    return family == AF_INET ? v4 : v6;
}

const std::map<int, std::wstring>& StatusTextTable() {
    static const std::map<int, std::wstring> texts{
        {0, L"○"}, {1, L"Time Out"}, {2, L"TTL Expired"}, {3, L"Net Unreachable"}};
    return texts;
}

int StatusOf(int family, UCHAR type) {
    const auto& table = ReplyTypeTable(family);
    auto it = table.find(type);
    return it == table.end() ? 1 : it->second;
}

std::wstring AddressText(const in_addr& address) {
    SOCKADDR_INET sa{};
    sa.Ipv4.sin_family = AF_INET;
    sa.Ipv4.sin_addr = address;
    std::wstring text;
    IP::SockaddrToText(text, sa);
    return text;
}

std::wstring AddressText(const in6_addr& address) {
    SOCKADDR_INET sa{};
    sa.Ipv6.sin6_family = AF_INET6;
    sa.Ipv6.sin6_addr = address;
    std::wstring text;
    IP::SockaddrToText(text, sa);
    return text;
}

bool InNeighbourTable(const in_addr& address) {
    try {
        IP::IpNetTable table;
        std::vector<MIB_IPNETROW> rows;
        table.Read(rows);
        return std::any_of(rows.begin(), rows.end(),
                           [&](const MIB_IPNETROW& row) { return row.dwAddr == address.S_un.S_addr; });
    } catch (...) {
        return false;
    }
}

bool InNeighbourTable(const in6_addr& address) {
    try {
        IP::IpNetTable2 table;
        std::vector<MIB_IPNET_ROW2> rows;
        table.Read(rows);
        return std::any_of(rows.begin(), rows.end(), [&](const MIB_IPNET_ROW2& row) {
            return std::memcmp(&row.Address.Ipv6.sin6_addr, &address, 16) == 0;
        });
    } catch (...) {
        return false;
    }
}

// The four texts that name one result row of a host.
struct EchoResultRow {
    std::wstring mac, host, ipv4, ipv6;
    bool operator==(const EchoResultRow& other) const = default;
};

SearchResultList* ListOf(RESULTLIST::SearchTarget* target) { return target ? target->List() : nullptr; }

template <class T>
const wchar_t* Name(const wchar_t* v4, const wchar_t* v6) {
    return std::is_same_v<T, in_addr> ? v4 : v6;
}
#define SWEEP_NAME(method) \
    Name<T>(L"IcmpEchoSearcher<struct in_addr>::" method, L"IcmpEchoSearcher<struct in6_addr>::" method)

}  // namespace

// ---- AddressQueue ----

template <class T>
AddressQueue<T>::AddressQueue(uint32_t capacity) : _capacity(std::max<uint32_t>(capacity, 1)) {}

template <class T>
AddressQueue<T>::~AddressQueue() {
    for (T* item : _items) delete item;
}

template <class T>
void AddressQueue<T>::Push(T* item) {
    SlimHold hold(_lock);
    if (_items.size() >= _capacity) {
        // Full: the walk goes on once half the queue has been taken, not
        // after every address taken, so that it is woken (a thread switch
        // and a system call under Wine) once per half a queue.
        ++_pushersWaiting;
        while (_items.size() > _capacity / 2) _not_full.Wait(hold);
        --_pushersWaiting;
    }
    _items.push_back(item);
    hold.unlock();
    _not_empty.WakeOne();
}

template <class T>
T* AddressQueue<T>::Pop() {
    SlimHold hold(_lock);
    while (_items.empty()) _not_empty.Wait(hold);
    T* item = _items.front();
    _items.pop_front();
    const bool wake = _pushersWaiting > 0 && _items.size() <= _capacity / 2;
    hold.unlock();
    if (wake) _not_full.WakeAll();
    return item;
}

template <class T>
size_t AddressQueue<T>::Size() {
    SlimHold hold(_lock);
    const size_t size = _items.size();
    hold.unlock();
    return size;
}

// ---- IcmpEchoSearcher ----

template <class T>
typename IcmpEchoSearcher<T>::KeyShare& IcmpEchoSearcher<T>::_key_share(const std::wstring& address) {
    return _key_shares[std::hash<std::wstring>{}(address) % _key_shares.size()];
}

template <class T>
void IcmpEchoSearcher<T>::_learn_keys() {
    constexpr int keyColumn = kFamily == AF_INET ? ROWCELL::kIPV4 : ROWCELL::kIPV6;
    _keys_known = false;
    for (auto& share : _key_shares) share.keys.clear();
    SearchResultList* list = ListOf(_result_window);
    if (!list) return;
    std::vector<std::map<int, std::wstring>> rows;
    if (!list->QueryRow({}, rows)) return;
    for (auto& row : rows) {
        auto it = row.find(keyColumn);
        // A list that does not keep the column: every address is looked up.
        if (it == row.end()) return;
        _key_share(it->second).keys.insert(it->second);
    }
    _keys_known = true;
}

#ifdef CORVALE_SWEEP_STAGES
template <class T>
std::atomic<SEARCH::SweepStageTimes*> IcmpEchoSearcher<T>::stageTimes{nullptr};
#endif

template <class T>
IcmpEchoSearcher<T>::IcmpEchoSearcher(const T& source, const PingSearchSettings& settings,
                                      const SEARCH::Services& services)
    : SearcherBase(settings, services),
      _source(source),
      _ping_timeout(settings.pingTimeOut),
      _ping_ttl(settings.pingTTL),
      _ping_interval(settings.pingInterval),
      _use_arp(settings.arp),
      _answering_only(settings.pings),
      _resolve(settings.dns),
      _thread_max(settings.threadMax),
      _log_requests(settings.echoRequest),
      _log_replies(settings.echoReply),
      _overwrite(settings.overwrite),
      _reverse_lookup_timeout(settings.reverseLookupTimeOut),
      _host_info_timeout(settings.hostInfoTimeOut) {
    _attach_echo();
    _cancel_dispatcher.Add([this] {
        _echo->CancelAll();
        _wake_tick_waiters();
    });
    _echo->SetHopLimit(static_cast<int>(_ping_ttl & 0xFF));

    const bool requests = _log_requests && SEARCH::EchoLog::Requests().Open();
    const bool replies = _log_replies && SEARCH::EchoLog::Replies().Open();
    if (requests || replies) {
        _echo_log = std::make_unique<SEARCH::EchoLogObserver<kFamily>>(requests, replies);
        _echo->AddObserver(_echo_log.get());
    }
}

template <class T>
IcmpEchoSearcher<T>::~IcmpEchoSearcher() {
    if (_sweep_thread && _sweep_thread->joinable()) _sweep_thread->join();
    _sweep_thread.reset();
    _ticking = false;
    WakeByAddressAll(&_ticking);
    if (_ticker_thread && _ticker_thread->joinable()) _ticker_thread->join();
    _ticker_thread.reset();
    _cancel_dispatcher.Clear();
    _detach_echo();
    if (_log_requests) SEARCH::EchoLog::Requests().Close();
    if (_log_replies) SEARCH::EchoLog::Replies().Close();
}

template <class T>
void IcmpEchoSearcher<T>::_attach_echo() {
    _echo = Engine::Attach();
}

template <class T>
void IcmpEchoSearcher<T>::_detach_echo() {
    // Once out of the engine, the logs are written no more (another sweep
    // may keep the engine going).
    if (_echo_log) _echo->RemoveObserver(_echo_log.get());
    _echo_log.reset();
    Engine::Detach();
    _echo = nullptr;
}

template <class T>
void IcmpEchoSearcher<T>::start() {
    _run_progress([this](std::function<void()> done) { _begin(std::move(done)); }, SWEEP_NAME(L"start"));
}

template <class T>
void IcmpEchoSearcher<T>::_begin(std::function<void()> done) {
    _done = std::move(done);
    // The ticker first: the sweep threads find the pacing settled.
    if (_ping_interval > 0) {
        LARGE_INTEGER frequency;
        QueryPerformanceFrequency(&frequency);
        const uint64_t perSecond = static_cast<uint64_t>(frequency.QuadPart);
        _tick_interval = std::max<uint64_t>(1, perSecond * _ping_interval / 1000);
        _tick_tolerance = perSecond * kTimerPeriodMs / 1000;
        // Set here, not by the ticker: a sweep that ends before the ticker
        // first runs must still be able to stop it.
        _ticking = true;
        try {
            _ticker_thread = std::make_unique<std::thread>([this] { _tick(); });
        } catch (const std::system_error&) {
            // Unpaced rather than stuck.
            CV_TRACE(SWEEP_NAME(L"start"), L"ティッカー生成失敗");
            _ticking = false;
            _ping_interval = 0;
        }
    }
    // Without its thread the sweep cannot run: the std::system_error ends
    // the progress at once.
    _sweep_thread = std::make_unique<std::thread>([this] { _exec(); });
}

template <class T>
uint64_t IcmpEchoSearcher<T>::CountAddresses() const {
    uint64_t total = 0;
    for (const auto& range : scope) {
        if constexpr (std::is_same_v<T, in_addr>) {
            // Modulo 2^32: a range up to 255.255.255.255 ends at 0.0.0.0.
            total += ntohl(IP::IPv4Diff(range.second, range.first));
        } else {
            total += range.size();
        }
    }
    return total;
}

template <class T>
void IcmpEchoSearcher<T>::_tick() {
    // Paced by deadline: each wake lets go of every request due since the
    // first one left, one per interval. A wake that comes late (a busy
    // machine, or a system timer coarser than the interval) lets the ones it
    // missed go together, so the sweep keeps its pace whatever the wake
    // granularity. (A request let go while no thread was waiting is kept
    // only so long: see _wait_tick.)
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    const uint64_t perRequest = _tick_interval;
    const uint64_t perMs = std::max<uint64_t>(1, static_cast<uint64_t>(frequency.QuadPart) / 1000);
    const auto readCounter = [] {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        return static_cast<uint64_t>(now.QuadPart);
    };
    // Asked once, not at every step: without a test's clock a step costs
    // no more than the test of an empty function.
    const auto testClock = TickClockSlot::Current();
    const auto readDueClock = [&testClock, &readCounter] { return testClock ? testClock() : readCounter(); };
    std::vector<SYSTEM::WaitFlag::WakeKey> wakes;
    while (_ticking.load()) {
        uint64_t next = 0;
        SlimHold hold(_tick_lock);
        if (_tick_began != 0) {
            // Read under the lock: a sweep thread that took the lock first
            // may have set _tick_began (the first request, or a catch-up in
            // _wait_tick) from a reading later than one taken before it.
            // A reading earlier than _tick_began still counts as no time at
            // all: the difference of the two as unsigned numbers would be
            // some 2^64, let every request of the sweep go at once and, kept
            // as the most released, leave the sweep unpaced to its end.
            const uint64_t now = readDueClock();
            const uint64_t elapsed = now > _tick_began ? now - _tick_began : 0;
            const uint64_t due = elapsed / perRequest + 1;
            _tick_released = std::max(_tick_released, due);
            while (_tick_taken < _tick_released && !_tick_waiters.empty()) {
                wakes.push_back(_tick_waiters.front()->SetQuietly());
                _tick_waiters.pop_front();
                ++_tick_taken;
            }
            next = _tick_began + due * perRequest;
        }
        hold.unlock();
        for (auto wake : wakes) SYSTEM::WaitFlag::WakeWaiter(wake);
        wakes.clear();
        // Until the next request is due; before the first one has left, an
        // interval.
        DWORD ms = _ping_interval;
        if (next != 0) {
            const uint64_t now = readCounter();
            const uint64_t left = next > now ? next - now : 0;
            ms = static_cast<DWORD>((left + perMs - 1) / perMs);
        }
        if (ms > 0) _tick_wait(ms);
    }
}

template <class T>
void IcmpEchoSearcher<T>::_tick_wait(DWORD timeoutMs) {
    if (const auto hook = TickWaitSlot::Current()) {
        hook(timeoutMs);
        return;
    }
    // On the flag itself, so that clearing it ends the wait at once.
    bool ticking = true;
    WaitOnAddress(&_ticking, &ticking, sizeof(ticking), timeoutMs);
}

template <class T>
void IcmpEchoSearcher<T>::_exec() {
    SearchResultList* list = ListOf(_result_window);
    SYSTEM::ScopeExit closeDialog([this, list] {
        if (_done) _done();
        if (list) list->ClearHiddenColumns();
    });
    CV_TRACE(SWEEP_NAME(L"_exec"), L"検索開始");
    SYSTEM::ScopeExit traceEnd([this] { CV_TRACE(SWEEP_NAME(L"_exec"), L"検索終了"); });

    const uint64_t total = CountAddresses();
    const int32_t range = static_cast<int32_t>(std::min<uint64_t>(total, INT32_MAX));
    if (auto upper = _dialog->Upper()) upper->SetRange(range);
    if (auto lower = _dialog->Lower()) lower->SetRange(range);

    AddressQueue<T> queue(static_cast<uint32_t>(std::max(_thread_max, 1)));
    CV_TRACE(SWEEP_NAME(L"_exec"), L"検索スレッド生成");
    std::vector<SYSTEM::UniqueHandle> threads;
    // Starting a thread takes a millisecond or more under Wine: the threads
    // are started on a thread of their own while the walk already feeds the
    // ones that run. `started` and `starting` are guarded by `startLock`.
    SlimLock startLock;
    SlimCondition startChanged;
    size_t started = 0;
    bool starting = true;
    std::unique_ptr<std::thread> starter;
    // The threads that run so far; outlives them all (they are joined below).
    volatile LONG entered = 0;
    SYSTEM::ScopeExit endThreads([&] {
        // The thread list is complete once the starter has ended. One end
        // mark per thread that did start: none waits for a thread that never
        // ran.
        if (starter) starter->join();
        for (size_t i = 0; i < threads.size(); ++i) queue.Push(nullptr);
        for (auto& thread : threads) WaitForSingleObject(thread.get(), INFINITE);
        threads.clear();
    });

    if (IsCancelled()) return;
    _sweep_moment = IP::TableMoment();
    // Before any thread adds a row.
    _learn_keys();
    const uint64_t wanted = std::min<uint64_t>(total, static_cast<uint64_t>(std::max(_thread_max, 1)));
    auto startThreads = [&] {
        SWEEP_STAGE_CLOCK(startClock, kStart);
        for (uint64_t i = 0; i < wanted && !IsCancelled(); ++i) {
            try {
                if (const auto hook = ThreadStartSlot::Current(); hook && !hook(static_cast<int>(i)))
                    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
                // A few threads at a time are on their way. Under Wine a new
                // thread first sets itself up (its stack, several trips to
                // the wine server); many started back to back do that all at
                // once and slow the threads already sweeping, while waiting
                // for each one in turn makes the start of a thousand threads
                // wait on the scheduler a thousand times, which on a busy
                // machine takes many seconds.
                for (LONG seen = entered; static_cast<LONG>(i) - seen >= kThreadsOnTheirWay; seen = entered)
                    WaitOnAddress(&entered, &seen, sizeof(seen), INFINITE);
                // Started by the system's own call: a C++ thread object
                // costs a good part of a millisecond more a thread under
                // Wine, and a sweep starts hundreds.
                auto start = std::make_unique<SweepStart>(SweepStart{this, &queue, &entered});
                SYSTEM::UniqueHandle thread =
                    SYSTEM::StartThread(&IcmpEchoSearcher::_sweep_thread_main, start.get(), kSweepThreadStack);
                if (!thread)
                    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
                start.release();  // the thread owns it now
                threads.push_back(std::move(thread));
            } catch (const std::system_error&) {
                // The sweep runs with the threads it has.
                CV_TRACE(SWEEP_NAME(L"_exec"),
                         L"検索スレッド生成失敗 " + std::to_wstring(i) + L"/" + std::to_wstring(wanted));
                break;
            }
            SlimHold hold(startLock);
            started = threads.size();
            hold.unlock();
            startChanged.WakeAll();
        }
        SlimHold hold(startLock);
        starting = false;
        hold.unlock();
        startChanged.WakeAll();
    };
    try {
        starter = std::make_unique<std::thread>(startThreads);
    } catch (const std::system_error&) {
        startThreads();
    }
    // The walk begins once one thread runs to take the addresses; without
    // any the sweep ends here.
    SlimHold hold(startLock);
    while (started == 0 && starting) startChanged.Wait(hold);
    const bool anyThread = started > 0;
    hold.unlock();
    if (!anyThread || IsCancelled()) return;
    WalkScope([&](const T& address) {
        if (IsCancelled()) return false;
        queue.Push(new T(address));
        return true;
    });
}

template <class T>
unsigned __stdcall IcmpEchoSearcher<T>::_sweep_thread_main(void* start) {
    std::unique_ptr<SweepStart> owned(static_cast<SweepStart*>(start));
    InterlockedIncrement(owned->entered);
    WakeByAddressSingle(const_cast<LONG*>(owned->entered));
    owned->searcher->_sweep_worker(*owned->queue);
    return 0;
}

template <class T>
void IcmpEchoSearcher<T>::_sweep_worker(AddressQueue<T>& queue) {
    // On the heap: its slim lock, taken four times an address, would lie at
    // the same spot of every sweep thread's stack, and under Wine the
    // release of a slim lock searches a list chosen by the lock's address
    // under a spin lock that all those threads would then share.
    auto held = std::make_unique<RunningWorker>();
    RunningWorker& running = *held;
    auto handle = _cancel_dispatcher.Add([&running] {
        std::lock_guard<SlimLock> hold(running.lock);
        if (running.worker) running.worker->Cancel();
    });
    SYSTEM::ScopeExit leave([&] { _cancel_dispatcher.Remove(handle); });
    for (;;) {
        SWEEP_STAGE_CLOCK(waiting, kQueue);
        T* address = queue.Pop();
        SWEEP_STAGE_STOP(waiting);
        if (!address) break;
        _search(*address, running);
        delete address;
    }
}

template <class T>
bool IcmpEchoSearcher<T>::_wait_tick() {
    if (_ping_interval == 0) return !IsCancelled();
    // On the heap: see WaitFlag.
    auto flag = std::make_unique<SYSTEM::WaitFlag>();
    // Read before the lock, so it may be earlier than a _tick_began another
    // thread set meanwhile: such a reading is earlier than every deadline
    // too and the request counts as on time; nothing below takes _tick_began
    // from it.
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    const uint64_t now = static_cast<uint64_t>(counter.QuadPart);
    SlimHold hold(_tick_lock);
    // Checked under the lock the cancel takes to wake the waiters, so a
    // cancel cannot slip in between and leave this thread waiting.
    if (IsCancelled()) {
        hold.unlock();
        return false;
    }
    // The first request leaves at once: the pace counts from it.
    if (_tick_began == 0) {
        _tick_began = std::max<uint64_t>(1, now);
        _tick_released = 1;
    }
    // A request let go while no thread was waiting is still there to take.
    if (_tick_taken < _tick_released) {
        // But one that came due more than a timer period ago is not made up
        // for: when every thread was busy (waiting out the time-outs of
        // silent addresses, say), the requests due meanwhile would otherwise
        // leave back to back once the threads are free, far above the one
        // per interval the user set to limit the load. The pace counts anew
        // from this one, and only what a late wake of the ticker explains
        // (a timer period's worth) stays to be taken at once.
        const uint64_t deadline = _tick_began + _tick_taken * _tick_interval;
        if (now > deadline + _tick_tolerance) {
            _tick_began = now - _tick_tolerance - _tick_taken * _tick_interval;
            _tick_released = std::min(_tick_released, _tick_taken + 1 + _tick_tolerance / _tick_interval);
        }
        ++_tick_taken;
        hold.unlock();
        return true;
    }
    _tick_waiters.push_back(flag.get());
    hold.unlock();
    flag->Wait(INFINITE);
    return !IsCancelled();
}

template <class T>
void IcmpEchoSearcher<T>::_wake_tick_waiters() {
    SlimHold hold(_tick_lock);
    std::deque<SYSTEM::WaitFlag*> waiters;
    waiters.swap(_tick_waiters);
    // Under the lock: a waiter's flag goes as soon as the waiter sees it set.
    for (SYSTEM::WaitFlag* flag : waiters) flag->Set();
    hold.unlock();
}

template <class T>
void IcmpEchoSearcher<T>::_search(const T& address, RunningWorker& running) {
    static constexpr const wchar_t* kName = std::is_same_v<T, in_addr> ? L"IcmpEchoSearcher<struct in_addr>::_search"
                                                                      : L"IcmpEchoSearcher<struct in6_addr>::_search";
    constexpr int keyColumn = kFamily == AF_INET ? kIPV4 : kIPV6;
    if (IsCancelled()) return;
    const std::wstring text = AddressText(address);
    CV_TRACE(kName, L"検索開始:" + text);
    SYSTEM::ScopeExit traceEnd([&] { CV_TRACE(kName, L"検索終了:" + text); });

    SWEEP_STAGE_CLOCK(echoClock, kEcho);
    if (!_wait_tick()) return;
    CV_TRACE(kName, L"Ping送信:" + text);
    const int status = StatusOf(kFamily, _echo->SendEcho(address, _ping_timeout));

    SWEEP_STAGE_STOP(echoClock);
    // The neighbour entry of an address that answered was made before its
    // request left: any table read that begins from now on shows it, so the
    // reads of this address may share a read that other threads began. The
    // adapter tables (this machine's own interfaces) are read once a sweep.
    IP::TableFreshness fresh(IP::TableMoment(), _sweep_moment);
    if (IsCancelled()) return;
    SWEEP_STAGE_CLOCK(progressClock, kProgress);
    wchar_t buffer[1024];
    swprintf(buffer, 1024, L"%ls スキャン終了", text.c_str());
    _dialog->PostStatusText(buffer);
    auto upper = _dialog->Upper();
    auto lower = _dialog->Lower();
    if (upper) upper->StepIt();

    if (IsCancelled()) return;
    SYSTEM::ScopeExit stepLower([&] {
        if (IsCancelled() || !upper || !lower) return;
        lower->StepIt();
        if (upper->GetPos() >= upper->GetRange()) {
            wchar_t done[1024];
            swprintf(done, 1024, L"情報取得済…　%u/%u", static_cast<unsigned>(lower->GetPos()),
                     static_cast<unsigned>(lower->GetRange()));
            _dialog->PostStatusText(done);
        }
    });

    SWEEP_STAGE_STOP(progressClock);
    SWEEP_STAGE_CLOCK(neighbourClock, kNeighbour);
    const bool arpHit = _use_arp && InNeighbourTable(address);
    SWEEP_STAGE_STOP(neighbourClock);
    if (!(status == 0 || !_answering_only || arpHit) || IsCancelled()) return;

    SearchResultList* list = ListOf(_result_window);
    if (!list) return;
    std::unique_ptr<SearchResultRow> row;
    {
        SWEEP_STAGE_CLOCK(rowClock, kRow);
        // One lock over the lookup and the insert: two threads that find the
        // same address missing cannot both add it.
        KeyShare& share = _key_share(text);
        CSLock lock(share.lock);
        if (!_keys_known || share.keys.count(text)) row = list->FindRow({{keyColumn, text}});
        if (!row) {
            row = list->AddRow(keyColumn, text);
            if (row) share.keys.insert(text);
        } else if (!_overwrite) {
            // The stored row and the list view keep their texts.
            for (size_t c = 0; c < row->CellCount(); ++c)
                if (auto* cell = row->Cell(static_cast<int>(c))) cell->writeThrough = false;
        }
    }
    if (!row) return;
    // The cells of the row go to the store in one update at the end.
    row->HoldUpdates();
    SYSTEM::ScopeExit flushRow([&] {
        SWEEP_STAGE_CLOCK(flushClock, kFlush);
        row->Flush();
    });
    SetCell(row.get(), kDATE, SYSTEM::GetLocalTimeText(L"%d/%02d/%02d %02d:%02d:%02d"));

    if (IsCancelled()) return;
    std::wstring statusText = StatusTextTable().at(status);
    HostAddrMap map;
    if (status == 0) {
        CV_TRACE(kName, L"リプライ受信:" + text);
        SetCell(row.get(), kICMP, statusText);
        map = _gather_additional_informations(row.get(), text, running);
    } else {
        CV_TRACE(kName, L"タイムアウト:" + text);
        if (arpHit) statusText = L"○";
        SetCell(row.get(), kICMP, statusText);
    }
    SWEEP_STAGE_CLOCK(addClock, kAddResult);
    _add_result(row.get(), map);
}

template <class T>
template <class W>
void IcmpEchoSearcher<T>::_run_worker(W& worker, RunningWorker& running) {
    {
        std::lock_guard<SlimLock> hold(running.lock);
        running.worker = &worker;
    }
    // The cancelled flag is set before the cancel list runs: a cancel whose
    // list ran before the worker was in place is seen here (a worker
    // cancelled before it starts ends at once), a later one reaches it
    // through the list.
    if (IsCancelled()) worker.Cancel();
    worker.exec();
    std::lock_guard<SlimLock> hold(running.lock);
    running.worker = nullptr;
}

template <class T>
HostAddrMap IcmpEchoSearcher<T>::_gather_additional_informations(SearchResultRow* row, const std::wstring& text,
                                                                RunningWorker& running) {
    static constexpr const wchar_t* kName =
        std::is_same_v<T, in_addr> ? L"IcmpEchoSearcher<struct in_addr>::_gather_additional_informations"
                                   : L"IcmpEchoSearcher<struct in6_addr>::_gather_additional_informations";
    const USHORT family = static_cast<USHORT>(kFamily);
    HostAddrMap map;
    if (IsCancelled()) return map;
    {
        SWEEP_STAGE_CLOCK(clock, kMac);
        WORKER::MacWorker worker(row, &map, text, family);
        _run_worker(worker, running);
    }
    if (IsCancelled()) return map;
    {
        SWEEP_STAGE_CLOCK(clock, kOtherIP);
        WORKER::OtherIPWorker worker(&map, text, family);
        _run_worker(worker, running);
    }
    if (IsCancelled()) return map;
    const int otherColumn = kFamily == AF_INET ? kIPV6 : kIPV4;
    for (auto& [mac, entry] : map) {
        STRING::WStrVecEx others;
        {
            CSLock lock(entry.lock);
            others = kFamily == AF_INET ? entry.ipv6_list : entry.ipv4_list;
        }
        if (!others.empty()) SetCell(row, otherColumn, others.front());
    }
    if (!_resolve || IsCancelled()) return map;

    SWEEP_STAGE_CLOCK(namesClock, kNames);
    CV_TRACE(kName, L"名前解決実行:" + text);
    std::wstring name;
    {
        WORKER::HostNameWoker worker(row, text, family, _reverse_lookup_timeout);
        worker.exec();
        name = worker.Name();
    }
    if (name.empty() || IsCancelled()) return map;
    IP::PortProbe probe(text, {135, 445, 139});
    if (probe.addr.si_family != AF_INET && probe.addr.si_family != AF_INET6) return map;
    bool reachable = false;
    for (unsigned short port : probe.ports) {
        if (IsCancelled()) return map;
        if (probe.Connect(port)) {
            reachable = true;
            break;
        }
    }
    if (!reachable || IsCancelled()) return map;

    CV_TRACE(kName, L"名前解決成功:" + text);
    SearchResultList* list = ListOf(_result_window);
    if (Shown(list, kUSER) && !IsCancelled()) {
        WORKER::WkstaUserWorker worker(name, row);
        _run_worker(worker, running);
    }
    if ((Shown(list, kOS) || Shown(list, kDOMAIN)) && !IsCancelled()) {
        WORKER::WkstaInfoWorker worker(name, row);
        _run_worker(worker, running);
    }
    if ((Shown(list, kDC) || Shown(list, kMSTBROWS) || Shown(list, kCOMMENT)) && !IsCancelled()) {
        WORKER::ServerInfoWorker worker(name, row);
        _run_worker(worker, running);
    }
    if (Shown(list, kIE) && !IsCancelled()) {
        WORKER::IEWorker worker(name, row);
        _run_worker(worker, running);
    }
    return map;
}

template <class T>
void IcmpEchoSearcher<T>::_add_result(SearchResultRow* row, const HostAddrMap& map) {
    static constexpr const wchar_t* kName = std::is_same_v<T, in_addr> ? L"IcmpEchoSearcher<struct in_addr>::_add_result"
                                                                      : L"IcmpEchoSearcher<struct in6_addr>::_add_result";
    SearchResultList* list = ListOf(_result_window);
    if (!list) return;
    const bool showMac = Shown(list, kMAC), showNet = Shown(list, kNET), showV4 = Shown(list, kIPV4),
               showV6 = Shown(list, kIPV6);
    std::vector<EchoResultRow> seen;
    seen.push_back({showMac ? CellText(row, kMAC) : L"", showNet ? CellText(row, kNET) : L"",
                    showV4 ? CellText(row, kIPV4) : L"", showV6 ? CellText(row, kIPV6) : L""});
    std::vector<std::wstring> others;
    for (int c = kUSER; c <= kDATE; ++c) others.push_back(CellText(row, c));

    CV_TRACE(kName, L"結果追加開始");
    for (const auto& [key, entry] : map) {
        STRING::WStrVecEx v4, v6;
        {
            CSLock lock(const_cast<HostAddrEntry&>(entry).lock);
            v4 = entry.ipv4_list;
            v6 = entry.ipv6_list;
        }
        if (v4.empty()) v4.push_back(L"");
        if (v6.empty()) v6.push_back(L"");
        for (const auto& a : v4) {
            for (const auto& b : v6) {
                EchoResultRow candidate{showMac ? entry.mac : L"", showNet ? CellText(row, kNET) : L"", showV4 ? a : L"",
                                        showV6 ? b : L""};
                if (std::find(seen.begin(), seen.end(), candidate) != seen.end()) continue;
                seen.push_back(candidate);
                if (IsCancelled()) return;
                const std::wstring rowKey =
                    candidate.mac + L", " + candidate.ipv4 + L", " + candidate.ipv6 + L", " + candidate.host;
                CV_TRACE(kName, L"キー：" + rowKey);
                // The lookup and the insert under the lock of the key address,
                // as in _search.
                // The key column's text of a new row: the address itself, or
                // empty when the column is hidden.
                const std::wstring& keyText = kFamily == AF_INET ? candidate.ipv4 : candidate.ipv6;
                KeyShare& share = _key_share(kFamily == AF_INET ? a : b);
                CSLock lock(share.lock);
                auto found = list->FindRow({{kMAC, entry.mac}, {kIPV4, a}, {kIPV6, b}});
                if (found && !_overwrite) continue;
                std::unique_ptr<SearchResultRow> target =
                    found ? std::move(found) : list->AddRow(kIPV4, candidate.ipv4);
                if (!target) continue;
                // The sweep may still come to this address: its row is known.
                if (!found && !keyText.empty()) share.keys.insert(keyText);
                target->HoldUpdates();
                SetCell(target.get(), kIPV6, candidate.ipv6);
                SetCell(target.get(), kNET, candidate.host);
                SetCell(target.get(), kMAC, candidate.mac);
                SetCell(target.get(), kMAKER, entry.vendor);
                for (int c = kUSER; c <= kDATE; ++c) SetCell(target.get(), c, others[c - kUSER]);
                target->Flush();
                CV_TRACE(kName, L"結果追加成功 キー：" + rowKey);
            }
        }
    }
    CV_TRACE(kName, L"結果追加終了");
}

template class AddressQueue<in_addr>;
template class AddressQueue<in6_addr>;
template class IcmpEchoSearcher<in_addr>;
template class IcmpEchoSearcher<in6_addr>;
