#include "PortProbe.h"

#include "foundation/ScopeExit.h"
#include "net/IPAddrConverter.h"
#include "net/NameResolution.h"

namespace IP {

bool IsPortNumber(int n) { return n < 65536; }

PortProbe::PortProbe(const std::wstring& host, std::vector<unsigned short> list) : ports(std::move(list)) {
    addr.si_family = 0;
    AddressResolver record;
    if (ResolveHostNameFamily(record, AF_INET, 3000, host)) {
        addr = IPAddrConverter(record.ipv4.front(), PAD_NONE).GetSockaddr();
        return;
    }
    if (ResolveHostNameFamily(record, AF_INET6, 3000, host))
        addr = IPAddrConverter(record.ipv6.front(), PAD_NONE).GetSockaddr();
}

bool PortProbe::Connect(unsigned short port, DWORD waitMs) {
    if (addr.si_family != AF_INET && addr.si_family != AF_INET6) return false;
    SOCKADDR_INET target = addr;
    if (target.si_family == AF_INET) target.Ipv4.sin_port = htons(port);
    else target.Ipv6.sin6_port = htons(port);
    WSADATA wsa;
    if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return false;
    SYSTEM::ScopeExit cleanup([] { WSACleanup(); });
    return ProbeTcpPort(target, waitMs) == PortState::Open;
}

PortState ProbeTcpPort(const SOCKADDR_INET& target, DWORD waitMs) {
    SOCKET s = socket(target.si_family, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) return PortState::Failed;
    SYSTEM::ScopeExit close([s] { closesocket(s); });
    u_long nonBlocking = 1;
    if (ioctlsocket(s, FIONBIO, &nonBlocking) != 0) return PortState::Failed;

    const int length = target.si_family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
    bool open = false;
    if (connect(s, reinterpret_cast<const sockaddr*>(&target), length) == 0) {
        open = true;  // connected at once (loopback can do that)
    } else if (WSAGetLastError() == WSAEWOULDBLOCK) {
        fd_set writable, failed;
        FD_ZERO(&writable);
        FD_ZERO(&failed);
        FD_SET(s, &writable);
        FD_SET(s, &failed);
        timeval tv{static_cast<long>(waitMs / 1000), static_cast<long>((waitMs % 1000) * 1000)};
        const int ready = select(0, nullptr, &writable, &failed, &tv);
        if (ready == SOCKET_ERROR) return PortState::Failed;
        if (ready > 0 && !FD_ISSET(s, &failed) && FD_ISSET(s, &writable)) {
            int error = 0;
            int size = sizeof(error);
            open = getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) == 0 && error == 0;
        }
    }
    if (open) shutdown(s, SD_BOTH);
    return open ? PortState::Open : PortState::Closed;
}

}  // namespace IP
