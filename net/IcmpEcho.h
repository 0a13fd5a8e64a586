#pragma once
// The shared raw-socket echo engine of a ping sweep: one raw ICMP socket per
// address family for the whole process. Any thread sends an echo and blocks
// until the matching answer comes or its time-out passes; one receive thread
// reads every packet and wakes the sender it answers.
//
// Matching: an echo reply (type 0, ICMPv6 129) by the identifier and sequence
// in its header; an error (destination unreachable, time exceeded) by the
// identifier and sequence of the echo request it quotes. Anything else, the
// engine's own requests seen on loopback included, wakes nobody.

#include <winsock2.h>
#include <ws2tcpip.h>
#include <ws2ipdef.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "foundation/UniqueHandle.h"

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
    // from now on, for every user of the engine.
    bool SetHopLimit(int hops) { return _socket && _socket->SetHopLimit(hops); }

    // Process-wide, per family: the request log and the raw packet log.
    static std::function<void(const Sockaddr*, const ICMPMessage*)> requestCallback;
    static std::function<void(const char*, unsigned)> rawCallback;

    // The process-wide engine: the first user makes it, the last one ends it.
    static ICMPEcho* Attach();
    static void Detach();

private:
    // One waiting sender. It waits on a condition variable of its own under
    // the engine lock rather than on an event: under Wine every event call
    // is a trip to the wine server, several per echo, which the server's one
    // thread then serialises across all senders.
    struct Pending {
        UCHAR replyType;
        UCHAR replyCode;
        DWORD timeout;
        DWORD sendTick;
        DWORD key;
        bool signalled = false;  // an answer or a cancel came
        CONDITION_VARIABLE wake = CONDITION_VARIABLE_INIT;
    };

    void _receive_loop();

    std::unique_ptr<IcmpRawSocket> _socket;
    bool _winsock = false;
    std::atomic<int> _inside{0};       // senders inside SendEcho
    std::atomic<bool> _closing{false};  // set by the destructor
    std::thread _receiveThread;
    // Guards _pending and every pending echo in it.
    SRWLOCK _lock = SRWLOCK_INIT;
    std::map<DWORD, Pending*> _pending;
    SYSTEM::UniqueHandle _running;
    SYSTEM::UniqueHandle _started;

    // Under Wine, sends from several threads at once on the one socket
    // fail (most requests never leave), so they go one at a time.
    static SRWLOCK _sendLock;
    static std::mutex _countLock;
    static ICMPEcho* _engine;
    static int _users;
};

using ICMPEcho4 = ICMPEcho<AF_INET>;
using ICMPEcho6 = ICMPEcho<AF_INET6>;

}  // namespace IP
