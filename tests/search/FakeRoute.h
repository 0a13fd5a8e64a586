#pragma once
// A recorded route for the route search's echoes: each hop limit answers
// from a table (hops past it time out), optionally held at a gate.

#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <icmpapi.h>
#include <optional>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/ServiceSlot.h"
#include "net/Ping.h"
#include "search/workers/PingWorker.h"

namespace TESTS {

inline ULONG RouteV4(const wchar_t* text) {
    in_addr a{};
    InetPtonW(AF_INET, text, &a);
    return a.S_un.S_addr;
}

// One recorded answer per hop limit.
struct Answer {
    ULONG status;       // IP_* status of the reply record; 0 replies means a time-out
    const wchar_t* from;
    ULONG roundTrip;
    DWORD replies = 1;
    bool held = false;  // waits at the route's gate
};

// An echo that answers from the route table instead of the network.
class RecordedPing : public IP::Ping {
public:
    RecordedPing(DWORD timeout, UCHAR ttl, Answer answer, HANDLE gate)
        : Ping(timeout, ttl), _answer(answer), _gate(gate) {}
    ULONG GetStatus() override { return _reply.record.Status; }
    DWORD SendEcho(void*, WORD, IP_OPTION_INFORMATION*, DWORD) override {
        if (_gate && _answer.held) WaitForSingleObject(_gate, 10000);
        _reply.record.Status = _answer.status;
        _reply.record.Address = _answer.from ? RouteV4(_answer.from) : 0;
        _reply.record.RoundTripTime = _answer.roundTrip;
        SetLastError(IP_REQ_TIMED_OUT);
        return _answer.replies;
    }
    // Room for the larger IPv6 record as well.
    const BYTE* GetReply() override { return _reply.bytes; }
    UCHAR GetTtl() override { return 0; }

private:
    Answer _answer;
    HANDLE _gate;
    union {
        ICMP_ECHO_REPLY record;
        BYTE bytes[64];
    } _reply{};
};

// A route of recorded answers; hops past the table time out.
class RecordedRoute {
public:
    explicit RecordedRoute(std::map<int, Answer> hops, HANDLE gate = nullptr) : _hops(std::move(hops)) {
        _slot.emplace([this, gate](int family, DWORD timeout, UCHAR ttl, const sockaddr_in6& source,
                                                        const SOCKADDR_INET&) -> std::unique_ptr<IP::Ping> {
            std::lock_guard<std::mutex> guard(_lock);
            sent.push_back(ttl);
            families.push_back(family);
            sources.push_back(source.sin6_addr);
            auto it = _hops.find(ttl);
            Answer answer = it != _hops.end() ? it->second : Answer{IP_REQ_TIMED_OUT, nullptr, 0, 0};
            return std::make_unique<RecordedPing>(timeout, ttl, answer, gate);
        });
    }
    std::vector<int> Sent() {
        std::lock_guard<std::mutex> guard(_lock);
        return sent;
    }

    std::vector<int> sent;
    std::vector<int> families;
    std::vector<in6_addr> sources;

private:
    std::map<int, Answer> _hops;
    std::mutex _lock;
    // Last, so that it goes first.
    std::optional<SYSTEM::ScopedSlot<WORKER::PingWorker::FactorySlot>> _slot;
};

}  // namespace TESTS
