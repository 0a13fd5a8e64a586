#include "IcmpEcho.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "foundation/CriticalSection.h"
#include "foundation/ScopeExit.h"

namespace IP {

USHORT IcmpChecksum(const void* data, size_t size) {
    const auto* bytes = static_cast<const UCHAR*>(data);
    ULONG sum = 0;
    for (size_t i = 0; i + 1 < size; i += 2) sum += static_cast<USHORT>((bytes[i] << 8) | bytes[i + 1]);
    if (size & 1) sum += static_cast<USHORT>(bytes[size - 1] << 8);
    sum = (sum >> 16) + (sum & 0xFFFF);
    sum += sum >> 16;
    return htons(static_cast<USHORT>(~sum & 0xFFFF));
}

USHORT NextEchoSequence() {
    static std::atomic<USHORT> counter{0};
    return static_cast<USHORT>(counter.fetch_add(1) + 1);
}

namespace {

// An exclusive hold of a slim lock for one scope.
class SrwHold {
public:
    explicit SrwHold(SRWLOCK& lock) : _lock(lock) { AcquireSRWLockExclusive(&_lock); }
    ~SrwHold() { ReleaseSRWLockExclusive(&_lock); }
    SrwHold(const SrwHold&) = delete;
    SrwHold& operator=(const SrwHold&) = delete;

private:
    SRWLOCK& _lock;
};

DWORD KeyAt(const UCHAR* p) {
    USHORT id, seq;
    std::memcpy(&id, p + 4, 2);
    std::memcpy(&seq, p + 6, 2);
    return (static_cast<DWORD>(id) << 16) | seq;
}

}  // namespace

bool MatchEchoPacket(int family, const char* data, int length, EchoMatch& out) {
    const auto* p = reinterpret_cast<const UCHAR*>(data);
    if (family == AF_INET) {
        if (length < 28 || (p[0] >> 4) != 4 || p[9] != IPPROTO_ICMP) return false;
        const int icmp = (p[0] & 0x0F) * 4;
        if (icmp < 20 || icmp + 8 > length) return false;
        const UCHAR type = p[icmp];
        // A reply mirrors the request's type of service (0). Routers send
        // their errors with a type of service of their own (Linux: 0xC0), so
        // that test is for replies only.
        if (type == 0) {
            if (p[1] != 0) return false;
            out = {KeyAt(p + icmp), type, p[icmp + 1]};
            return true;
        }
        if (type != 3 && type != 11) return false;
        // The error quotes the IP header of the request and its first 8 bytes.
        const int inner = icmp + 8;
        if (inner + 20 > length || (p[inner] >> 4) != 4 || p[inner + 9] != IPPROTO_ICMP) return false;
        const int quoted = inner + (p[inner] & 0x0F) * 4;
        if ((p[inner] & 0x0F) < 5 || quoted + 8 > length || p[quoted] != 8) return false;
        out = {KeyAt(p + quoted), type, p[icmp + 1]};
        return true;
    }
    if (family == AF_INET6) {
        // The packet is the ICMPv6 message itself.
        if (length < 8) return false;
        const UCHAR type = p[0];
        if (type == 129) {
            out = {KeyAt(p), type, p[1]};
            return true;
        }
        if (type != 1 && type != 3) return false;
        // The IPv6 header of the request (40 bytes), then its ICMPv6 header.
        const int quoted = 8 + 40;
        if (quoted + 8 > length || (p[8] >> 4) != 6 || p[8 + 6] != IPPROTO_ICMPV6 || p[quoted] != 128) return false;
        out = {KeyAt(p + quoted), type, p[1]};
        return true;
    }
    return false;
}

namespace {

// How long a receive thread waits for readability while no echo is out,
// before it looks whether the engine is closing.
constexpr DWORD kIdleWaitMs = 20;
// How long past its deadline a caller waits at most for the answers that
// came in time to be read (a receive thread that cannot run).
constexpr ULONGLONG kSettleLimitMs = 2000;

class PlatformIcmpSocket : public IcmpRawSocket {
public:
    PlatformIcmpSocket(SOCKET s, int family) : _s(s), _family(family) {}
    ~PlatformIcmpSocket() override { closesocket(_s); }
    bool Send(const sockaddr* to, int toLength, const char* data, int length) override {
        return sendto(_s, data, length, 0, to, toLength) == length;
    }
    bool WaitReadable(DWORD timeoutMs) override {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(_s, &readable);
        timeval tv{static_cast<long>(timeoutMs / 1000), static_cast<long>((timeoutMs % 1000) * 1000)};
        select(0, &readable, nullptr, nullptr, &tv);
        return FD_ISSET(_s, &readable) != 0;
    }
    int Receive(char* data, int length) override { return recvfrom(_s, data, length, 0, nullptr, nullptr); }
    bool SetHopLimit(int hops) override {
        const bool v4 = _family == AF_INET;
        return setsockopt(_s, v4 ? IPPROTO_IP : IPPROTO_IPV6, v4 ? IP_TTL : IPV6_UNICAST_HOPS,
                          reinterpret_cast<const char*>(&hops), sizeof(hops)) == 0;
    }

private:
    SOCKET _s;
    int _family;
};

CriticalSection& FactoryLock() {
    static CriticalSection cs;
    return cs;
}
IcmpSocketFactory& FactorySlot() {
    static IcmpSocketFactory factory;
    return factory;
}

}  // namespace

void SetIcmpSocketFactory(IcmpSocketFactory factory) {
    CSLock lock(FactoryLock());
    FactorySlot() = std::move(factory);
}

std::unique_ptr<IcmpRawSocket> CreateIcmpSocket(int family) {
    {
        CSLock lock(FactoryLock());
        if (FactorySlot()) return FactorySlot()(family);
    }
    SOCKET s = socket(family, SOCK_RAW, family == AF_INET ? IPPROTO_ICMP : IPPROTO_ICMPV6);
    if (s == INVALID_SOCKET) return nullptr;
    // Room for the answers of a thousand senders arriving together.
    int buffer = 4 * 1024 * 1024;
    setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&buffer), sizeof(buffer));
    u_long nonBlocking = 1;
    ioctlsocket(s, FIONBIO, &nonBlocking);
    return std::make_unique<PlatformIcmpSocket>(s, family);
}

template <int Family>
std::mutex ICMPEcho<Family>::_countLock;
template <int Family>
ICMPEcho<Family>* ICMPEcho<Family>::_engine = nullptr;
template <int Family>
int ICMPEcho<Family>::_users = 0;

template <int Family>
ICMPEcho<Family>::ICMPEcho()
    : _started(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    WSADATA wsa;
    if (WSAStartup(MAKEWORD(2, 0), &wsa) != 0) return;
    _winsock = true;
    _socket = CreateIcmpSocket(Family);
    if (!_socket) return;
    _answerThread = std::thread([this] { _answer_loop(); });
    _receiveThread = std::thread([this] { _receive_loop(); });
    WaitForSingleObject(_started.get(), INFINITE);
    _sendThread = std::thread([this] { _send_loop(); });
}

template <int Family>
ICMPEcho<Family>::~ICMPEcho() {
    _closing = true;
    if (_socket) {
        if (_receiveThread.joinable()) _receiveThread.join();
        // The answers read so far still reach their callers.
        {
            SrwHold hold(_answerLock);
            _answerStop = true;
        }
        WakeConditionVariable(&_answerWake);
        if (_answerThread.joinable()) _answerThread.join();
        {
            SrwHold hold(_sendLock);
            _sendStop = true;
        }
        WakeConditionVariable(&_sendWake);
        if (_sendThread.joinable()) _sendThread.join();
    }
    // Callers still inside SendEcho (their requests sent or not) leave
    // before the engine goes.
    while (_inside.load() > 0) {
        CancelAll();
        Sleep(1);
    }
    _socket.reset();
    if (_winsock) WSACleanup();
}

template <int Family>
void ICMPEcho<Family>::CancelAll() {
    for (Shard& shard : _shards) {
        SrwHold hold(shard.lock);
        for (auto& [key, pending] : shard.pending) pending->done.Set();
    }
}

template <int Family>
UCHAR ICMPEcho<Family>::SendEcho(const Addr& destination, DWORD timeoutMs) {
    ++_inside;
    SYSTEM::ScopeExit leave([this] { --_inside; });
    if (_closing || !_socket) return kRequestType;
    Outgoing outgoing{};
    ICMPMessage& message = outgoing.message;
    message.type = kRequestType;
    message.identifier = htons(static_cast<USHORT>(GetCurrentThreadId() & 0xFFFF));
    message.sequence = htons(NextEchoSequence());
    message.data = 1;
    message.checksum = IcmpChecksum(&message, sizeof(message));
    if constexpr (Family == AF_INET) {
        outgoing.to.sin_family = AF_INET;
        outgoing.to.sin_addr = destination;
    } else {
        outgoing.to.sin6_family = AF_INET6;
        outgoing.to.sin6_addr = destination;
    }

    const ULONGLONG start = GetTickCount64();
    // On the heap, not on this thread's stack: the same spot on every
    // thread's stack would put every caller's wait in one list again.
    auto held = std::make_unique<Pending>();
    Pending& pending = *held;
    pending.replyType = kRequestType;
    pending.replyCode = 0;
    pending.timeout = timeoutMs;
    pending.sendTick = start;
    pending.key = (static_cast<DWORD>(message.identifier) << 16) | message.sequence;
    outgoing.key = pending.key;
    Shard& shard = _shard(pending.key);
    // The map's node is made before the lock is taken and freed after it is
    // let go: every caller passes through its shard twice an echo.
    auto node = std::map<DWORD, Pending*>{{pending.key, &pending}}.extract(pending.key);
    {
        SrwHold hold(shard.lock);
        auto placed = shard.pending.insert(std::move(node));
        if (!placed.inserted) placed.position->second = &pending;
    }
    // Leaves the map under the lock, whatever ends the call; the caller of
    // the guard must not hold the lock itself.
    SYSTEM::ScopeExit remove([&] {
        typename std::map<DWORD, Pending*>::node_type gone;
        SrwHold hold(shard.lock);
        auto it = shard.pending.find(pending.key);
        if (it != shard.pending.end() && it->second == &pending) gone = shard.pending.extract(it);
    });

    bool wake = false;
    {
        SrwHold hold(_sendLock);
        if (_sendStop) return kRequestType;
        _outgoing.push_back(outgoing);
        wake = _sendIdle;
        _sendIdle = false;
    }
    if (wake) WakeConditionVariable(&_sendWake);

    // The time-out counts from the moment the request left. While it waits
    // for the send thread it counts from the hand-over, and a request still
    // waiting then is waited for in short steps: it will leave or fail. Once
    // the time is up, the caller waits until every answer that came to the
    // socket before its deadline has been read and matched (a millisecond
    // or two, unless the machine keeps the engine's threads from running),
    // but no longer than kSettleLimitMs past its deadline.
    for (;;) {
        const ULONGLONG now = GetTickCount64();
        const bool sent = pending.sent.load();
        ULONGLONG deadline = (sent ? pending.sendTick.load() : start) + timeoutMs;
        if (now >= deadline) {
            if (_closing) break;
            if (sent) {
                if (_settled.load() >= deadline || now >= deadline + kSettleLimitMs) break;
                deadline = now + 1;
            } else {
                deadline = now + 50;
            }
        }
        if (pending.done.Wait(static_cast<DWORD>(deadline - now)) != 0) break;
    }
    if (pending.done.Value() == 0) return kRequestType;
    // Written before the flag was set.
    return pending.replyType;
}

template <int Family>
void ICMPEcho<Family>::_send_loop() {
    std::vector<Outgoing> batch;
    for (;;) {
        {
            SrwHold hold(_sendLock);
            while (_outgoing.empty() && !_sendStop) {
                // As the answer thread: while echoes are out it looks for
                // requests every millisecond, and callers need not wake it
                // (a wake per request, each on another processor, cost the
                // sweep more than the millisecond a request may wait).
                if (_inside.load() > 0) {
                    ReleaseSRWLockExclusive(&_sendLock);
                    Sleep(1);
                    AcquireSRWLockExclusive(&_sendLock);
                    continue;
                }
                _sendIdle = true;
                SleepConditionVariableSRW(&_sendWake, &_sendLock, INFINITE, 0);
            }
            // The destructor wakes the callers of requests left behind.
            if (_sendStop) return;
            batch.swap(_outgoing);
        }
        for (const Outgoing& item : batch) {
            _tell_observers([&item](Observer& observer) { observer.OnRequest(item.to, item.message); });
            const bool sent = _socket->Send(reinterpret_cast<const sockaddr*>(&item.to), sizeof(item.to),
                                            reinterpret_cast<const char*>(&item.message), sizeof(item.message));
            // Taken once the request has left: the time-out is never cut
            // short by a send thread that was kept waiting.
            const ULONGLONG tick = GetTickCount64();
            // Its caller's time-out counts from now on.
            Shard& shard = _shard(item.key);
            SYSTEM::WaitFlag::WakeKey wake = nullptr;
            {
                SrwHold hold(shard.lock);
                auto it = shard.pending.find(item.key);
                if (it == shard.pending.end()) continue;
                Pending* pending = it->second;
                if (sent) {
                    pending->sendTick = tick;
                    pending->sent = true;
                } else if (pending->done.Value() == 0) {
                    // The request type as the answer: nothing came.
                    wake = pending->done.SetQuietly();
                }
            }
            if (wake) SYSTEM::WaitFlag::WakeWaiter(wake);
        }
        batch.clear();
    }
}

template <int Family>
void ICMPEcho<Family>::_receive_loop() {
    SYSTEM::ScopeExit exit([this] { CancelAll(); });
    SetEvent(_started.get());
    _RawData packet;
    // When the socket was last seen empty: what is read now came after it.
    ULONGLONG emptySince = GetTickCount64();
    // A flag, not an event: a wait on an event, even one that does not wait,
    // is a trip to the wine server, and this runs once a packet.
    while (!_closing.load()) {
        const ULONGLONG before = GetTickCount64();
        packet.length = _socket->Receive(packet.data, sizeof(packet.data));
        if (packet.length < 0) {
            // Everything that came before this read has been read.
            emptySince = before;
            {
                SrwHold hold(_answerLock);
                _drained = before;
                if (_answers.empty() && !_answerBusy) _settle(before);
            }
            // Nothing waiting. While echoes are out the thread looks again
            // after a millisecond: under Wine a wait for readability is
            // several trips to the wine server, a sleep none, and the
            // answers of that millisecond are then read in one go (the
            // socket holds them). Idle, it waits for readability.
            if (_inside.load() > 0) Sleep(1);
            else _socket->WaitReadable(kIdleWaitMs);
            continue;
        }
        _tell_observers([&packet](Observer& observer) {
            observer.OnPacket(packet.data, static_cast<unsigned>(packet.length));
        });
        EchoMatch match;
        if (!MatchEchoPacket(Family, packet.data, packet.length, match)) continue;
        bool wake = false;
        {
            SrwHold hold(_answerLock);
            _answers.push_back({match, emptySince});
            wake = _answerIdle;
            _answerIdle = false;
        }
        if (wake) WakeConditionVariable(&_answerWake);
    }
}

template <int Family>
void ICMPEcho<Family>::_answer_loop() {
    std::vector<Answer> batch;
    for (;;) {
        ULONGLONG settled = 0;
        {
            SrwHold hold(_answerLock);
            while (_answers.empty() && !_answerStop) {
                // While echoes are out the thread looks for answers every
                // millisecond and the receive thread need not wake it: a
                // wake for every packet costs more than the answers of a
                // millisecond wait. Idle, it sleeps until it is woken.
                if (_inside.load() > 0) {
                    ReleaseSRWLockExclusive(&_answerLock);
                    Sleep(1);
                    AcquireSRWLockExclusive(&_answerLock);
                    continue;
                }
                _answerIdle = true;
                SleepConditionVariableSRW(&_answerWake, &_answerLock, INFINITE, 0);
            }
            if (_answers.empty()) return;
            batch.swap(_answers);
            // The answers that came before it are all in the batch.
            settled = _drained;
            _answerBusy = true;
        }
        for (const Answer& answer : batch) {
            Shard& shard = _shard(answer.match.key);
            SYSTEM::WaitFlag::WakeKey wake = nullptr;
            {
                SrwHold hold(shard.lock);
                auto it = shard.pending.find(answer.match.key);
                if (it == shard.pending.end()) continue;
                Pending* pending = it->second;
                if (pending->done.Value() != 0) continue;
                const ULONGLONG sendTick = pending->sendTick.load();
                // A reply to a request that is not marked sent yet came
                // right after it left: the send thread has not got round to
                // noting the send (until then the time counts from the
                // hand-over).
                if (pending->sent.load() && answer.tick > sendTick && answer.tick - sendTick > pending->timeout)
                    continue;
                pending->replyType = answer.match.type;
                pending->replyCode = answer.match.code;
                wake = pending->done.SetQuietly();
            }
            // Outside the lock: the wake is a system call, and the callers
            // of the shard would wait for it.
            SYSTEM::WaitFlag::WakeWaiter(wake);
        }
        batch.clear();
        SrwHold hold(_answerLock);
        _answerBusy = false;
        _settle(_answers.empty() ? _drained : settled);
    }
}

template <int Family>
void ICMPEcho<Family>::AddObserver(Observer* observer) {
    if (!observer) return;
    SrwHold hold(_observerLock);
    _observers.push_back(observer);
    _observed = true;
}

template <int Family>
void ICMPEcho<Family>::RemoveObserver(Observer* observer) {
    SrwHold hold(_observerLock);
    _observers.erase(std::remove(_observers.begin(), _observers.end(), observer), _observers.end());
    _observed = !_observers.empty();
}

template <int Family>
template <class F>
void ICMPEcho<Family>::_tell_observers(F&& tell) {
    if (!_observed.load()) return;
    AcquireSRWLockShared(&_observerLock);
    SYSTEM::ScopeExit release([this] { ReleaseSRWLockShared(&_observerLock); });
    for (Observer* observer : _observers) tell(*observer);
}

template <int Family>
ICMPEcho<Family>* ICMPEcho<Family>::Attach() {
    std::lock_guard<std::mutex> guard(_countLock);
    if (_users++ == 0) _engine = new ICMPEcho<Family>();
    return _engine;
}

template <int Family>
void ICMPEcho<Family>::Detach() {
    std::lock_guard<std::mutex> guard(_countLock);
    if (_users == 0) return;
    if (--_users == 0) {
        delete _engine;
        _engine = nullptr;
    }
}

template class ICMPEcho<AF_INET>;
template class ICMPEcho<AF_INET6>;

}  // namespace IP
