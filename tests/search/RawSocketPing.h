#pragma once
// An IPv4 echo over a raw ICMP socket that hands its answer on in the reply
// record the system's ICMP service fills (ICMP_ECHO_REPLY followed by the
// echoed data): an echo reply, a router's time exceeded (with the router's
// address and the round trip) or a destination unreachable. Wine's ICMP
// service passes no ICMP error on, so a route search under Wine meets the
// routers of a test network only through this echo. Needs the rights a raw
// socket needs (root under Wine).

#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <icmpapi.h>
#include <optional>

#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/ServiceSlot.h"
#include "net/IcmpEcho.h"
#include "net/Ping.h"
#include "search/workers/PingWorker.h"

namespace TESTS {

// The reply status of an ICMP answer of this type and code.
inline ULONG EchoAnswerStatus(UCHAR type, UCHAR code) {
    if (type == 0) return IP_SUCCESS;
    if (type == 11) return code == 1 ? IP_TTL_EXPIRED_REASSEM : IP_TTL_EXPIRED_TRANSIT;
    if (type == 3) {
        switch (code) {
        case 0: return IP_DEST_NET_UNREACHABLE;
        case 1: return IP_DEST_HOST_UNREACHABLE;
        case 2: return IP_DEST_PROT_UNREACHABLE;
        case 3: return IP_DEST_PORT_UNREACHABLE;
        default: break;
        }
    }
    return IP_GENERAL_FAILURE;
}

class RawSocketPing : public IP::Ping {
public:
    // destination: network byte order.
    RawSocketPing(DWORD timeout, UCHAR ttl, ULONG destination) : Ping(timeout, ttl), _destination(destination) {}

    ULONG GetStatus() override { return _record().Status; }
    const BYTE* GetReply() override { return _reply.data(); }
    UCHAR GetTtl() override { return _record().Options.Ttl; }

    // One reply record when something answered; otherwise 0 with the last
    // error IP_REQ_TIMED_OUT (no answer in time) or IP_GENERAL_FAILURE (the
    // socket could not be made or the echo not sent).
    DWORD SendEcho(void* data, WORD size, IP_OPTION_INFORMATION* options, DWORD wait) override {
        _reply.assign(IP::IPv4Ping::ReplySize(size), 0);
        WSADATA wsa;
        if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return _fail(IP_GENERAL_FAILURE);
        const DWORD replies = _exchange(data, size, options, wait);
        WSACleanup();
        return replies;
    }

private:
    ICMP_ECHO_REPLY& _record() { return *reinterpret_cast<ICMP_ECHO_REPLY*>(_reply.data()); }

    DWORD _fail(ULONG status) {
        _record().Status = status;
        SetLastError(status);
        return 0;
    }

    DWORD _exchange(void* data, WORD size, IP_OPTION_INFORMATION* options, DWORD wait) {
        SOCKET s = socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
        if (s == INVALID_SOCKET) return _fail(IP_GENERAL_FAILURE);
        struct Closer {
            SOCKET s;
            ~Closer() { closesocket(s); }
        } closer{s};
        int hops = options ? options->Ttl : 128;
        setsockopt(s, IPPROTO_IP, IP_TTL, reinterpret_cast<const char*>(&hops), sizeof(hops));

        // Header (type, code, checksum, identifier, sequence), then the data.
        std::vector<char> request(8 + size);
        const USHORT identifier = htons(static_cast<USHORT>(0x5200 | (GetCurrentProcessId() & 0xFF)));
        const USHORT sequence = htons(IP::NextEchoSequence());
        request[0] = 8;
        std::memcpy(&request[4], &identifier, 2);
        std::memcpy(&request[6], &sequence, 2);
        if (size) std::memcpy(&request[8], data, size);
        const USHORT checksum = IP::IcmpChecksum(request.data(), request.size());
        std::memcpy(&request[2], &checksum, 2);
        const DWORD key = (static_cast<DWORD>(identifier) << 16) | sequence;

        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.S_un.S_addr = _destination;
        LARGE_INTEGER frequency, sent, now;
        QueryPerformanceFrequency(&frequency);
        QueryPerformanceCounter(&sent);
        if (sendto(s, request.data(), static_cast<int>(request.size()), 0, reinterpret_cast<sockaddr*>(&to),
                   sizeof(to)) != static_cast<int>(request.size()))
            return _fail(IP_GENERAL_FAILURE);

        const ULONGLONG end = GetTickCount64() + wait;
        for (ULONGLONG tick = GetTickCount64(); tick < end; tick = GetTickCount64()) {
            const ULONGLONG left = end - tick;
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(s, &readable);
            timeval tv{static_cast<long>(left / 1000), static_cast<long>((left % 1000) * 1000)};
            if (select(0, &readable, nullptr, nullptr, &tv) <= 0) continue;
            char packet[1500];
            sockaddr_in from{};
            int fromLength = sizeof(from);
            const int length =
                recvfrom(s, packet, sizeof(packet), 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
            IP::EchoMatch match;
            if (length <= 0 || !IP::MatchEchoPacket(AF_INET, packet, length, match) || match.key != key) continue;
            QueryPerformanceCounter(&now);
            ICMP_ECHO_REPLY& record = _record();
            record.Address = from.sin_addr.S_un.S_addr;
            record.Status = EchoAnswerStatus(match.type, match.code);
            record.RoundTripTime =
                static_cast<ULONG>((now.QuadPart - sent.QuadPart) * 1000 / frequency.QuadPart);
            record.Options.Ttl = static_cast<UCHAR>(packet[8]);
            record.Options.Tos = static_cast<UCHAR>(packet[1]);
            BYTE* echoed = _reply.data() + sizeof(ICMP_ECHO_REPLY);
            record.Data = echoed;
            if (match.type == 0) {
                // An echo reply carries the request's data after its header.
                const int header = (packet[0] & 0x0F) * 4 + 8;
                const int bytes = length - header < size ? length - header : size;
                if (bytes > 0) std::memcpy(echoed, packet + header, static_cast<size_t>(bytes));
                record.DataSize = static_cast<USHORT>(bytes > 0 ? bytes : 0);
            }
            return 1;
        }
        return _fail(IP_REQ_TIMED_OUT);
    }

    ULONG _destination;
    std::vector<BYTE> _reply;
};

// While it lives, the route search's IPv4 echoes go over raw sockets; it
// keeps the hop limits of the echoes in the order they were made.
class RawSocketRoute {
public:
    RawSocketRoute() {
        _slot.emplace([this](int family, DWORD timeout, UCHAR ttl, const sockaddr_in6&,
                                                  const SOCKADDR_INET& destination) -> std::unique_ptr<IP::Ping> {
            {
                std::lock_guard<std::mutex> guard(_lock);
                _sent.push_back(ttl);
            }
            if (family != AF_INET) return nullptr;
            return std::make_unique<RawSocketPing>(timeout, ttl, destination.Ipv4.sin_addr.S_un.S_addr);
        });
    }
    RawSocketRoute(const RawSocketRoute&) = delete;
    RawSocketRoute& operator=(const RawSocketRoute&) = delete;

    std::vector<int> Sent() {
        std::lock_guard<std::mutex> guard(_lock);
        return _sent;
    }

private:
    std::mutex _lock;
    std::vector<int> _sent;
    // Last, so that it goes first.
    std::optional<SYSTEM::ScopedSlot<WORKER::PingWorker::FactorySlot>> _slot;
};

}  // namespace TESTS
