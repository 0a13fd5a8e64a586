#pragma once
// Loopback servers for the port scan tests: a TCP listener (optionally
// writing a banner at once) and a UDP echo server, each on a free port of
// 127.0.0.1 or ::1; and free ports that nobody uses.

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <atomic>
#include <thread>

#include "net/IPAddrConverter.h"

namespace TESTS {

struct SocketLayer {
    SocketLayer() {
        WSADATA wsa;
        WSAStartup(MAKEWORD(2, 2), &wsa);
    }
    ~SocketLayer() { WSACleanup(); }
};

inline SOCKADDR_INET LoopbackAddress(int family, unsigned short port = 0) {
    SOCKADDR_INET sa{};
    if (family == AF_INET) {
        sa.Ipv4.sin_family = AF_INET;
        sa.Ipv4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sa.Ipv4.sin_port = htons(port);
    } else {
        sa.Ipv6.sin6_family = AF_INET6;
        sa.Ipv6.sin6_addr = in6addr_loopback;
        sa.Ipv6.sin6_port = htons(port);
    }
    return sa;
}

inline unsigned short BoundPort(SOCKET s, int family) {
    SOCKADDR_INET sa{};
    int length = sizeof(sa);
    getsockname(s, reinterpret_cast<sockaddr*>(&sa), &length);
    return ntohs(family == AF_INET ? sa.Ipv4.sin_port : sa.Ipv6.sin6_port);
}

class ScanListener {
public:
    ScanListener(int family, bool banner, unsigned short fixedPort = 0) : _banner(banner) {
        _listen = socket(family, SOCK_STREAM, IPPROTO_TCP);
        SOCKADDR_INET sa = LoopbackAddress(family, fixedPort);
        bind(_listen, reinterpret_cast<sockaddr*>(&sa), family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6));
        listen(_listen, 64);
        port = BoundPort(_listen, family);
        _thread = std::thread([this] {
            for (;;) {
                SOCKET c = accept(_listen, nullptr, nullptr);
                if (c == INVALID_SOCKET) return;
                ++accepted;
                if (_banner) send(c, "220 ready\r\n", 11, 0);
                closesocket(c);
            }
        });
    }
    ~ScanListener() {
        closesocket(_listen);
        _thread.join();
    }
    unsigned short port = 0;
    std::atomic<int> accepted{0};

private:
    SocketLayer _layer;
    bool _banner;
    SOCKET _listen = INVALID_SOCKET;
    std::thread _thread;
};

class UdpEcho {
public:
    explicit UdpEcho(int family) {
        _socket = socket(family, SOCK_DGRAM, IPPROTO_UDP);
        SOCKADDR_INET sa = LoopbackAddress(family);
        bind(_socket, reinterpret_cast<sockaddr*>(&sa), family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6));
        port = BoundPort(_socket, family);
        _thread = std::thread([this] {
            char buffer[512];
            for (;;) {
                SOCKADDR_INET from{};
                int length = sizeof(from);
                const int got = recvfrom(_socket, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&from), &length);
                if (got == SOCKET_ERROR) {
                    if (WSAGetLastError() == WSAECONNRESET) continue;
                    return;
                }
                ++received;
                sendto(_socket, "echo", 4, 0, reinterpret_cast<sockaddr*>(&from), length);
            }
        });
    }
    ~UdpEcho() {
        closesocket(_socket);
        _thread.join();
    }
    unsigned short port = 0;
    std::atomic<int> received{0};

private:
    SocketLayer _layer;
    SOCKET _socket = INVALID_SOCKET;
    std::thread _thread;
};

// A port of the loopback address that nobody uses (bound, then closed).
inline unsigned short FreePort(int type, int family = AF_INET) {
    SocketLayer layer;
    SOCKET s = socket(family, type, type == SOCK_STREAM ? IPPROTO_TCP : IPPROTO_UDP);
    SOCKADDR_INET sa = LoopbackAddress(family);
    bind(s, reinterpret_cast<sockaddr*>(&sa), family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6));
    const unsigned short port = BoundPort(s, family);
    closesocket(s);
    return port;
}

}  // namespace TESTS
