#pragma once
// The shared raw-socket echo engine of a ping sweep: one raw ICMP socket per
// address family for the whole process. Any thread sends an echo and blocks
// until the matching answer comes or its time-out passes. One send thread
// puts every request on the wire (callers hand theirs over and wait); one
// receive thread reads every packet, and an answer thread wakes the callers
// that the answers among them belong to. Observers (the echo logs) see every
// request sent and every packet read.
//
// Matching: an echo reply (type 0, ICMPv6 129) by the identifier and sequence
// in its header; an error (destination unreachable, time exceeded) by the
// identifier and sequence of the echo request it quotes. Anything else, the
// engine's own requests seen on loopback included, wakes nobody.

#include <winsock2.h>
#include <ws2tcpip.h>
#include <ws2ipdef.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "foundation/UniqueHandle.h"
#include "foundation/WaitFlag.h"

namespace IP {

#pragma pack(push, 1)
struct ICMPMessage {
    UCHAR type;
    UCHAR code;
    USHORT checksum;
    USHORT identifier;  // network order
    USHORT sequence;    // network order
    UCHAR data;
    UCHAR padding;
};
#pragma pack(pop)
static_assert(sizeof(ICMPMessage) == 10, "the echo request is 10 bytes");

// Ones' complement checksum of a message (its checksum field taken as 0).
USHORT IcmpChecksum(const void* data, size_t size);
// The next value of the process-wide echo sequence (1 first, wraps to 0).
USHORT NextEchoSequence();

struct _RawData {
    char data[1500];
    int length = -1;
    DWORD receiveTick = static_cast<DWORD>(-1);
};

// What a received packet answers: the key of the request and the ICMP type
// and code; false when it answers no echo request of this family.
struct EchoMatch {
    DWORD key = 0;
    UCHAR type = 0;
    UCHAR code = 0;
};
bool MatchEchoPacket(int family, const char* data, int length, EchoMatch& out);

// The raw socket the engine uses; tests put recorded traffic in its place.
class IcmpRawSocket {
public:
    virtual ~IcmpRawSocket() = default;
    virtual bool Send(const sockaddr* to, int toLength, const char* data, int length) = 0;
    // True when a packet can be read within the time-out.
    virtual bool WaitReadable(DWORD timeoutMs) = 0;
    // Bytes read, or -1 (also when nothing is waiting: it never blocks).
    virtual int Receive(char* data, int length) = 0;

    // The hop limit of the requests sent from now on; false when it could
    // not be set.
    virtual bool SetHopLimit(int hops) {
        (void)hops;
        return false;
    }
};
using IcmpSocketFactory = std::function<std::unique_ptr<IcmpRawSocket>(int family)>;
// nullptr restores the platform's raw sockets. Takes effect for engines
// made afterwards.
void SetIcmpSocketFactory(IcmpSocketFactory factory);
std::unique_ptr<IcmpRawSocket> CreateIcmpSocket(int family);

template <int Family>
struct EchoAddr;
template <>
struct EchoAddr<AF_INET> {
    using Addr = in_addr;
    using Sockaddr = sockaddr_in;
    static constexpr UCHAR kRequest = 8;
};
template <>
struct EchoAddr<AF_INET6> {
    using Addr = in6_addr;
    using Sockaddr = sockaddr_in6;
    static constexpr UCHAR kRequest = 128;
};

template <int Family>
class ICMPEcho {
public:
    using Addr = typename EchoAddr<Family>::Addr;
    using Sockaddr = typename EchoAddr<Family>::Sockaddr;
    static constexpr UCHAR kRequestType = EchoAddr<Family>::kRequest;

    ICMPEcho();
    virtual ~ICMPEcho();
    ICMPEcho(const ICMPEcho&) = delete;
    ICMPEcho& operator=(const ICMPEcho&) = delete;

    // The ICMP type of the answer (echo reply or an error), or the request
    // type when nothing answered in time or the send failed.
    UCHAR SendEcho(const Addr& destination, DWORD timeoutMs);
    // Wakes every waiting sender without an answer.
    void CancelAll();
    bool HasSocket() const { return _socket != nullptr; }
    // The hop limit (IPv4 TTL, IPv6 unicast hops) of every request sent
    // from now on, for every user of the engine (requests handed over but
    // not sent yet included).
    bool SetHopLimit(int hops) { return _socket && _socket->SetHopLimit(hops); }

    // Sees what goes through the engine: called on the engine's send thread
    // for every request just before it goes to the socket (a request whose
    // send then fails included), in send order, and on its receive thread
    // for every packet read, before any filtering. Calls must be quick: the
    // engine's traffic waits for them.
    class Observer {
    public:
        virtual ~Observer() = default;
        virtual void OnRequest(const Sockaddr& destination, const ICMPMessage& message) = 0;
        virtual void OnPacket(const char* data, unsigned length) = 0;
    };
    // Both under the observers' lock, which every call to an observer holds:
    // once RemoveObserver has returned, the observer is not called again and
    // may go. Its owner removes it before the engine is given back.
    void AddObserver(Observer* observer);
    void RemoveObserver(Observer* observer);

    // The process-wide engine: the first user makes it, the last one ends it.
    static ICMPEcho* Attach();
    static void Detach();

private:
    // One waiting caller. It waits on a flag of its own (see WaitFlag), made
    // on the heap, rather than on an event: under Wine every event call is a
    // trip to the wine server, which the server's one thread then serialises
    // across all callers; nor on a condition variable of a shared lock, which
    // puts all callers' waits in one list that every wake searches.
    struct Pending {
        UCHAR replyType;
        UCHAR replyCode;
        DWORD timeout;
        DWORD key;
        std::atomic<ULONGLONG> sendTick;  // when the request left (until then: handed over)
        std::atomic<bool> sent{false};
        SYSTEM::WaitFlag done;  // an answer, a failed send or a cancel came
    };
    // A request handed to the send thread. It carries everything the send
    // needs, so the send thread never touches a caller's Pending, which
    // goes when its caller leaves; it finds it again by its key.
    struct Outgoing {
        Sockaddr to;
        ICMPMessage message;
        DWORD key;
    };
    // The waiting callers, spread over shards by key so that callers, the
    // send thread and the receive thread seldom meet on one lock.
    struct alignas(64) Shard {
        SRWLOCK lock = SRWLOCK_INIT;
        std::map<DWORD, Pending*> pending;
    };
    static constexpr size_t kShards = 16;
    // The key holds identifier and sequence in network order: its low bits
    // are the high byte of the sequence, the same for every echo out at one
    // time. All of its bits are mixed before the top ones pick the shard.
    Shard& _shard(DWORD key) { return _shards[(static_cast<uint32_t>(key) * 0x9E3779B1u) >> 28]; }
    static_assert(kShards == 16, "the shard takes the top four bits of the mixed key");

    // An answer read, on its way to its caller; `tick` is the last moment
    // before it at which the socket was seen empty: the answer came after
    // that, and may have come right after.
    struct Answer {
        EchoMatch match;
        ULONGLONG tick;
    };

    void _receive_loop();
    void _answer_loop();
    void _send_loop();
    template <class F>
    void _tell_observers(F&& tell);

    std::unique_ptr<IcmpRawSocket> _socket;
    bool _winsock = false;
    std::atomic<int> _inside{0};       // callers inside SendEcho
    std::atomic<bool> _closing{false};  // set by the destructor
    // Under Wine each packet read is two trips to the wine server, and on
    // loopback the socket reads every request as well as its answer, so the
    // receive thread does nothing else: it hands the answers to the answer
    // thread, which finds and wakes their callers. (Two receive threads
    // were slower than one.)
    std::thread _receiveThread;
    std::thread _sendThread;
    std::thread _answerThread;
    // Guards _answers, _drained, _answerBusy, _answerIdle, _answerStop and
    // the changes of _settled.
    SRWLOCK _answerLock = SRWLOCK_INIT;
    CONDITION_VARIABLE _answerWake = CONDITION_VARIABLE_INIT;
    std::vector<Answer> _answers;
    // When the receive thread last found the socket empty: every packet
    // that came before is in _answers or was handled.
    ULONGLONG _drained = 0;
    bool _answerBusy = false;  // the answer thread is matching a batch
    bool _answerIdle = false;
    bool _answerStop = false;
    // Every answer that came to the socket before this moment has reached
    // its caller. A caller whose time is up waits until it has passed its
    // deadline: whether an answer came in time is told by the socket, not
    // by how soon a busy machine let these threads read it.
    std::atomic<ULONGLONG> _settled{0};
    // Under _answerLock: moves _settled on to what is known settled.
    void _settle(ULONGLONG tick) {
        if (tick > _settled.load()) _settled = tick;
    }
    // Each guards its map and the pending echoes in it.
    Shard _shards[kShards];
    // Guards _outgoing, _sendIdle and _sendStop. Under Wine, sends from
    // several threads at once on the one socket fail (most requests never
    // leave), and handing a send lock from thread to thread costs a thread
    // switch per request: one thread sends them all.
    SRWLOCK _sendLock = SRWLOCK_INIT;
    CONDITION_VARIABLE _sendWake = CONDITION_VARIABLE_INIT;
    std::vector<Outgoing> _outgoing;
    bool _sendIdle = false;
    bool _sendStop = false;
    SYSTEM::UniqueHandle _started;
    // Guards _observers; held shared while they are called. _observed tells
    // the send and receive threads, without the lock, whether there are any.
    SRWLOCK _observerLock = SRWLOCK_INIT;
    std::vector<Observer*> _observers;
    std::atomic<bool> _observed{false};

    static std::mutex _countLock;
    static ICMPEcho* _engine;
    static int _users;
};

using ICMPEcho4 = ICMPEcho<AF_INET>;
using ICMPEcho6 = ICMPEcho<AF_INET6>;

}  // namespace IP
