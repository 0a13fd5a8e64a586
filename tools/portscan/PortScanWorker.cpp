#include "tools/portscan/PortScanWorker.h"

#include <stdexcept>
#include <vector>

#include "foundation/ScopeExit.h"
#include "foundation/Trace.h"
#include "net/PortProbe.h"

namespace PORTSCAN {

const wchar_t* MarkText(int result) {
    switch (result) {
    case PROBE_OPEN:
        return L"○";
    case PROBE_CLOSED:
        return L"×";
    default:
        return L"－";
    }
}

int PlatformUdpReceive(SOCKET s, char* buffer, int size, SOCKADDR_INET* from, int* fromLength, int& error) {
    const int received = recvfrom(s, buffer, size, 0, reinterpret_cast<sockaddr*>(from), fromLength);
    error = received == SOCKET_ERROR ? WSAGetLastError() : 0;
    return received;
}

}  // namespace PORTSCAN

namespace WORKER {

namespace {
constexpr int kReceiveBuffer = 32000;
}

PortScanWorker::PortScanWorker(Report report, int portIndex, int hostIndex,
                               std::shared_ptr<const PORTSCAN::ScanTargets> targets, bool tcp, bool udp,
                               unsigned timeoutMs)
    : _report(std::move(report)), _targets(std::move(targets)), _tcp(tcp), _udp(udp), _timeout(timeoutMs) {
    _result.hostIndex = hostIndex;
    _result.portIndex = portIndex;
}

void PortScanWorker::Cancel() {
    _cancelRequested = true;
    Worker_Base::Cancel();
}

int PortScanWorker::ProbeTcp(const SOCKADDR_INET& target, unsigned timeoutMs, bool& failed) {
    switch (IP::ProbeTcpPort(target, timeoutMs)) {
    case IP::PortState::Open:
        return PORTSCAN::PROBE_OPEN;
    case IP::PortState::Closed:
        return PORTSCAN::PROBE_CLOSED;
    default:
        failed = true;
        return PORTSCAN::PROBE_NOT_PROBED;
    }
}

int PortScanWorker::ProbeUdp(const SOCKADDR_INET& target, unsigned timeoutMs, bool& failed) {
    SOCKET s = socket(target.si_family, SOCK_DGRAM, IPPROTO_UDP);
    if (s == INVALID_SOCKET) {
        failed = true;
        return PORTSCAN::PROBE_NOT_PROBED;
    }
    SYSTEM::ScopeExit close([s] {
        shutdown(s, SD_BOTH);
        closesocket(s);
    });
    const DWORD wait = timeoutMs;
    setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&wait), sizeof(wait));
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&wait), sizeof(wait));
    const int length = target.si_family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
    if (sendto(s, "", 0, 0, reinterpret_cast<const sockaddr*>(&target), length) == SOCKET_ERROR) {
        // The datagram never left: that says nothing of the port.
        failed = true;
        return PORTSCAN::PROBE_NOT_PROBED;
    }
    std::vector<char> buffer(kReceiveBuffer);
    SOCKADDR_INET from{};
    int fromLength = sizeof(from);
    int error = 0;
    const int received = PORTSCAN::UdpReceiveSlot::Current()(s, buffer.data(), kReceiveBuffer, &from, &fromLength, error);
    // An answer, or silence for the whole wait, is an open port; a port
    // unreachable answer (a reset on the socket) or any other error closed.
    if (received != SOCKET_ERROR) return PORTSCAN::PROBE_OPEN;
    return error == WSAETIMEDOUT ? PORTSCAN::PROBE_OPEN : PORTSCAN::PROBE_CLOSED;
}

void PortScanWorker::exec() {
    if (!_start()) return;
    CV_TRACE(L"WORKER::PortScanWorker::exec", L"ポートスキャン実行開始");
    try {
        if (!_targets || _result.hostIndex < 0 || _result.portIndex < 0 ||
            static_cast<size_t>(_result.hostIndex) >= _targets->addresses.size() ||
            static_cast<size_t>(_result.portIndex) >= _targets->ports.size())
            throw std::out_of_range("index");
        SOCKADDR_INET target = _targets->addresses[_result.hostIndex];
        const u_short port = htons(static_cast<u_short>(_targets->ports[_result.portIndex]));
        if (target.si_family == AF_INET) {
            target.Ipv4.sin_port = port;
        } else {
            target.si_family = AF_INET6;
            target.Ipv6.sin6_port = port;
        }
        bool failed = false;
        if (_tcp) _result.tcp = ProbeTcp(target, _timeout, failed);
        if (_udp && !failed) _result.udp = ProbeUdp(target, _timeout, failed);
        if (failed) {
            _error = true;
            CV_TRACE(L"WORKER::PortScanWorker::exec", L"ポートスキャンエラー");
        }
    } catch (...) {
        _error = true;
        CV_TRACE(L"WORKER::PortScanWorker::exec", L"ポートスキャンエラー");
    }
    try {
        if (_report) _report(_result);
    } catch (...) {
        _error = true;
    }
    CV_TRACE(L"WORKER::PortScanWorker::exec", L"ポートスキャン実行終了");
    SetDone();
}

}  // namespace WORKER
