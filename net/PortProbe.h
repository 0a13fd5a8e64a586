#pragma once
// Tells whether TCP ports of one host accept a connection within a second.

#include <winsock2.h>
#include <ws2tcpip.h>
#include <ws2ipdef.h>

#include <string>
#include <vector>

namespace IP {

bool IsPortNumber(int n);

// What one TCP connect attempt found.
enum class PortState {
    Open,    // the connection was accepted
    Closed,  // refused, or no answer within the wait
    Failed,  // the socket could not be made or set up: nothing was learnt
};

// One TCP connect attempt to `target` (its port set) on a non-blocking
// socket: open when the socket becomes writable with no pending error
// (data already waiting, a banner, changes nothing), closed when the
// connect is refused (the exception set, at once) or the wait passes. The
// caller has started the socket layer.
PortState ProbeTcpPort(const SOCKADDR_INET& target, DWORD waitMs);

class PortProbe {
public:
    // Resolves the host (IPv4 first, then IPv6, 3000 ms each) and keeps
    // its first address; addr.si_family stays 0 when nothing resolved.
    PortProbe(const std::wstring& host, std::vector<unsigned short> ports);

    // True when the port accepted a connection within `waitMs`: the socket
    // became writable with no pending error. A refusal (exception set or
    // an error on the socket) and a time-out give false.
    bool Connect(unsigned short port, DWORD waitMs = 1000);

    SOCKADDR_INET addr{};
    std::vector<unsigned short> ports;
};

}  // namespace IP
