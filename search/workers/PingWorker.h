#pragma once
// One ICMP echo with a given hop limit through the system's ICMP service.
// The owner runs it, then reads the result code and the reply record
// (an ICMP_ECHO_REPLY for IPv4, the ICMPv6 reply record for IPv6).

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ServiceSlot.h"
#include "foundation/Worker.h"
#include "net/Ping.h"

namespace WORKER {

class PingWorker : public Worker_Base {
public:
    // Makes the ping of one echo; tests put recorded echoes in its place.
    // `source` is used for IPv6 only.
    using PingSignature = std::unique_ptr<IP::Ping>(int family, DWORD timeout, UCHAR ttl, const sockaddr_in6& source,
                                                    const SOCKADDR_INET& destination);
    using PingFactory = std::function<PingSignature>;
    // The system's ICMP service.
    static std::unique_ptr<IP::Ping> SystemPing(int family, DWORD timeout, UCHAR ttl, const sockaddr_in6& source,
                                                const SOCKADDR_INET& destination);
    struct FactorySeam;
    using FactorySlot = SYSTEM::Slot<SYSTEM::FunctionSeam<FactorySeam, PingSignature, &SystemPing>>;

    PingWorker(DWORD timeout, UCHAR ttl, std::wstring destination, int family, std::wstring source);
    void exec() override;

    // The result code of the last echo (IP::PingResult), -1 before one.
    int Result() const { return _result; }
    const std::vector<unsigned char>& ReplyBytes() const { return _reply; }
    // The answering address and the round trip of the reply record; false
    // when there is no record.
    bool ReplyAddress(std::wstring& address, unsigned& roundTrip) const;

private:
    DWORD _timeout;
    UCHAR _ttl;
    std::wstring _destination;
    int _family;
    std::wstring _source;
    std::vector<unsigned char> _reply;
    std::unique_ptr<IP::Ping> _ping;
    int _result = -1;
};

// The ICMPv6 echo reply record, which the toolchain's headers lack.
#pragma pack(push, 1)
struct Icmp6ReplyAddress {
    USHORT sin6_port;
    ULONG sin6_flowinfo;
    USHORT sin6_addr[8];
    ULONG sin6_scope_id;
};
#pragma pack(pop)
struct Icmp6EchoReply {
    Icmp6ReplyAddress Address;
    ULONG Status;
    unsigned int RoundTripTime;
};
static_assert(sizeof(Icmp6EchoReply) == 36, "the ICMPv6 reply record is 36 bytes");

}  // namespace WORKER
