#include "search/workers/PingWorker.h"

#include <cstring>
#include <mutex>

#include "foundation/Trace.h"
#include "net/IPAddrConverter.h"

namespace WORKER {

namespace {

const wchar_t* const kName = L"WORKER::PingWorker::exec";

}  // namespace

std::unique_ptr<IP::Ping> PingWorker::SystemPing(int family, DWORD timeout, UCHAR ttl, const sockaddr_in6& source,
                                                 const SOCKADDR_INET& destination) {
    if (family == AF_INET)
        return std::make_unique<IP::IPv4Ping>(timeout, ttl, destination.Ipv4.sin_addr.S_un.S_addr);
    return std::make_unique<IP::IPv6Ping>(timeout, ttl, source, destination.Ipv6);
}

PingWorker::PingWorker(DWORD timeout, UCHAR ttl, std::wstring destination, int family, std::wstring source)
    : _timeout(timeout), _ttl(ttl), _destination(std::move(destination)), _family(family), _source(std::move(source)) {}

void PingWorker::exec() {
    if (!_start()) return;
    _result = -1;
    _reply.clear();
    SOCKADDR_INET destination{};
    sockaddr_in6 source{};
    if (_family == AF_INET) {
        if (InetPtonW(AF_INET, _destination.c_str(), &destination.Ipv4.sin_addr) != 1 ||
            destination.Ipv4.sin_addr.S_un.S_addr == 0) {
            CV_TRACE(kName, L"IPアドレス変換失敗：" + _destination);
            SetDone();
            return;
        }
        destination.Ipv4.sin_family = AF_INET;
    } else if (_family == AF_INET6) {
        if (InetPtonW(AF_INET6, _destination.c_str(), &destination.Ipv6.sin6_addr) != 1) {
            CV_TRACE(kName, L"IPアドレス変換失敗：" + _destination);
            SetDone();
            return;
        }
        destination.Ipv6.sin6_family = AF_INET6;
        if (InetPtonW(AF_INET6, _source.c_str(), &source.sin6_addr) != 1) {
            CV_TRACE(kName, L"送信元IPアドレス変換失敗：" + _source);
            SetDone();
            return;
        }
        source.sin6_family = AF_INET6;
    } else {
        SetDone();
        return;
    }
    _ping = FactorySlot::Current()(_family, _timeout, _ttl, source, destination);
    const int code = _ping ? _ping->Execute() : IP::PING_ERROR;
    if (!IsCancelled() && _ping) {
        _result = code;
        const size_t size = _family == AF_INET ? sizeof(ICMP_ECHO_REPLY) : sizeof(Icmp6EchoReply);
        if (const BYTE* reply = _ping->GetReply()) _reply.assign(reply, reply + size);
    }
    SetDone();
}

bool PingWorker::ReplyAddress(std::wstring& address, unsigned& roundTrip) const {
    address.clear();
    roundTrip = 0;
    SOCKADDR_INET sa{};
    if (_family == AF_INET && _reply.size() >= sizeof(ICMP_ECHO_REPLY)) {
        ICMP_ECHO_REPLY reply;
        std::memcpy(&reply, _reply.data(), sizeof(reply));
        sa.Ipv4.sin_family = AF_INET;
        sa.Ipv4.sin_addr.S_un.S_addr = reply.Address;
        roundTrip = reply.RoundTripTime;
    } else if (_family == AF_INET6 && _reply.size() >= sizeof(Icmp6EchoReply)) {
        Icmp6EchoReply reply;
        std::memcpy(&reply, _reply.data(), sizeof(reply));
        sa.Ipv6.sin6_family = AF_INET6;
        std::memcpy(&sa.Ipv6.sin6_addr, reply.Address.sin6_addr, sizeof(sa.Ipv6.sin6_addr));
        roundTrip = reply.RoundTripTime;
    } else {
        return false;
    }
    IP::SockaddrToText(address, sa);
    return true;
}

}  // namespace WORKER
