#include "IcmpEcho.h"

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
std::function<void(const typename ICMPEcho<Family>::Sockaddr*, const ICMPMessage*)> ICMPEcho<Family>::requestCallback;
template <int Family>
std::function<void(const char*, unsigned)> ICMPEcho<Family>::rawCallback;
template <int Family>
SRWLOCK ICMPEcho<Family>::_sendLock = SRWLOCK_INIT;
template <int Family>
std::mutex ICMPEcho<Family>::_countLock;
template <int Family>
ICMPEcho<Family>* ICMPEcho<Family>::_engine = nullptr;
template <int Family>
int ICMPEcho<Family>::_users = 0;

template <int Family>
ICMPEcho<Family>::ICMPEcho()
    : _running(CreateEventW(nullptr, TRUE, FALSE, nullptr)), _started(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    WSADATA wsa;
    if (WSAStartup(MAKEWORD(2, 0), &wsa) != 0) return;
    _winsock = true;
    _socket = CreateIcmpSocket(Family);
    if (!_socket) return;
    _receiveThread = std::thread([this] { _receive_loop(); });
    WaitForSingleObject(_started.get(), INFINITE);
}

template <int Family>
ICMPEcho<Family>::~ICMPEcho() {
    _closing = true;
    if (_socket) {
        ResetEvent(_running.get());
        if (_receiveThread.joinable()) _receiveThread.join();
    }
    // Senders still inside SendEcho leave before the engine goes.
    while (_inside.load() > 0) {
        CancelAll();
        Sleep(1);
    }
    _socket.reset();
    if (_winsock) WSACleanup();
}

template <int Family>
void ICMPEcho<Family>::CancelAll() {
    SrwHold hold(_lock);
    for (auto& [key, pending] : _pending) {
        pending->signalled = true;
        WakeConditionVariable(&pending->wake);
    }
}

template <int Family>
UCHAR ICMPEcho<Family>::SendEcho(const Addr& destination, DWORD timeoutMs) {
    ++_inside;
    SYSTEM::ScopeExit leave([this] { --_inside; });
    if (_closing) return kRequestType;
    ICMPMessage message{};
    message.type = kRequestType;
    message.identifier = htons(static_cast<USHORT>(GetCurrentThreadId() & 0xFFFF));
    message.sequence = htons(NextEchoSequence());
    message.data = 1;
    message.checksum = IcmpChecksum(&message, sizeof(message));

    const ULONGLONG start = GetTickCount64();
    Pending pending{kRequestType, 0, timeoutMs, static_cast<DWORD>(start), 0};
    pending.key = (static_cast<DWORD>(message.identifier) << 16) | message.sequence;
    {
        SrwHold hold(_lock);
        _pending[pending.key] = &pending;
    }
    // Leaves the map under the lock, whatever ends the call; the caller of
    // the guard must not hold the lock itself.
    SYSTEM::ScopeExit remove([&] {
        SrwHold hold(_lock);
        auto it = _pending.find(pending.key);
        if (it != _pending.end() && it->second == &pending) _pending.erase(it);
    });

    Sockaddr to{};
    if constexpr (Family == AF_INET) {
        to.sin_family = AF_INET;
        to.sin_addr = destination;
    } else {
        to.sin6_family = AF_INET6;
        to.sin6_addr = destination;
    }
    bool sent = false;
    {
        SrwHold hold(_sendLock);
        if (requestCallback) requestCallback(&to, &message);
        sent = _socket && _socket->Send(reinterpret_cast<const sockaddr*>(&to), sizeof(to),
                                        reinterpret_cast<const char*>(&message), sizeof(message));
    }
    if (!sent) return kRequestType;
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    SrwHold hold(_lock);
    for (ULONGLONG now = GetTickCount64(); !pending.signalled && now < deadline; now = GetTickCount64())
        SleepConditionVariableSRW(&pending.wake, &_lock, static_cast<DWORD>(deadline - now), 0);
    return pending.signalled ? pending.replyType : kRequestType;
}

template <int Family>
void ICMPEcho<Family>::_receive_loop() {
    SYSTEM::ScopeExit exit([this] { CancelAll(); });
    SetEvent(_running.get());
    SetEvent(_started.get());
    // The answers of one burst, matched outside the lock and handed to
    // their senders under one hold of it.
    constexpr int kBurst = 256;
    std::vector<EchoMatch> matches;
    std::vector<DWORD> ticks;
    matches.reserve(kBurst);
    ticks.reserve(kBurst);
    _RawData packet;
    while (WaitForSingleObject(_running.get(), 0) == WAIT_OBJECT_0) {
        if (!_socket->WaitReadable(1000)) continue;
        // Everything waiting is read in one pass (the socket does not
        // block): one wait per burst instead of one per packet. The pass
        // ends after a few bursts, so that a steady flow does not keep the
        // thread from seeing the engine close.
        bool more = true;
        for (int round = 0; more && round < 8; ++round) {
            matches.clear();
            ticks.clear();
            while (static_cast<int>(matches.size()) < kBurst) {
                packet.length = _socket->Receive(packet.data, sizeof(packet.data));
                if (packet.length < 0) {
                    more = false;
                    break;
                }
                if (rawCallback) rawCallback(packet.data, static_cast<unsigned>(packet.length));
                EchoMatch match;
                if (!MatchEchoPacket(Family, packet.data, packet.length, match)) continue;
                matches.push_back(match);
                ticks.push_back(static_cast<DWORD>(GetTickCount64()));
            }
            if (matches.empty()) continue;
            SrwHold hold(_lock);
            for (size_t i = 0; i < matches.size(); ++i) {
                auto it = _pending.find(matches[i].key);
                if (it == _pending.end()) continue;
                Pending* pending = it->second;
                if (pending->signalled || ticks[i] - pending->sendTick > pending->timeout) continue;
                pending->replyType = matches[i].type;
                pending->replyCode = matches[i].code;
                pending->signalled = true;
                WakeConditionVariable(&pending->wake);
            }
        }
    }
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
