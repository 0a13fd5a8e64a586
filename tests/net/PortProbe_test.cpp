#include <winsock2.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "FakeResolver.h"
#include "net/PortProbe.h"

namespace {

// A TCP server on loopback that accepts connections until it is destroyed;
// with a banner it writes one line to every client at once.
class LoopbackServer {
public:
    LoopbackServer(int family, bool banner) : _banner(banner) {
        WSADATA wsa;
        WSAStartup(MAKEWORD(2, 2), &wsa);
        _listen = socket(family, SOCK_STREAM, IPPROTO_TCP);
        SOCKADDR_INET sa{};
        int length;
        if (family == AF_INET) {
            sa.Ipv4.sin_family = AF_INET;
            sa.Ipv4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            length = sizeof(sockaddr_in);
        } else {
            sa.Ipv6.sin6_family = AF_INET6;
            sa.Ipv6.sin6_addr = in6addr_loopback;
            length = sizeof(sockaddr_in6);
        }
        bind(_listen, reinterpret_cast<sockaddr*>(&sa), length);
        listen(_listen, 16);
        getsockname(_listen, reinterpret_cast<sockaddr*>(&sa), &length);
        port = ntohs(family == AF_INET ? sa.Ipv4.sin_port : sa.Ipv6.sin6_port);
        _thread = std::thread([this] {
            for (;;) {
                SOCKET c = accept(_listen, nullptr, nullptr);
                if (c == INVALID_SOCKET) return;
                ++accepted;
                if (_banner) send(c, "220 ready\r\n", 11, 0);
                Sleep(50);
                closesocket(c);
            }
        });
    }
    ~LoopbackServer() {
        closesocket(_listen);
        _thread.join();
        WSACleanup();
    }
    unsigned short port = 0;
    std::atomic<int> accepted{0};

private:
    bool _banner;
    SOCKET _listen = INVALID_SOCKET;
    std::thread _thread;
};

// A loopback port that nobody listens on (bound, then closed).
unsigned short ClosedPort() {
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof(sa));
    int length = sizeof(sa);
    getsockname(s, reinterpret_cast<sockaddr*>(&sa), &length);
    closesocket(s);
    WSACleanup();
    return ntohs(sa.sin_port);
}

}  // namespace

TEST(PortProbe, ResolvesAddressTextsThroughTheAsynchronousLookup) {
    IP::PortProbe v4(L"127.0.0.1", {80});
    EXPECT_EQ(v4.addr.si_family, AF_INET);
    EXPECT_EQ(v4.addr.Ipv4.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
    IP::PortProbe v6(L"::1", {80});
    EXPECT_EQ(v6.addr.si_family, AF_INET6);
}

TEST(PortProbe, TriesIPv6WhenIPv4FindsNothingAndRefusesUnresolvedHosts) {
    auto fake = std::make_shared<TESTS::FakeResolver>();
    fake->forward[{AF_INET6, L"v6only"}] = {L"fe80::1%3", L"::1"};
    TESTS::ScopedResolver scoped(fake);
    IP::PortProbe v6(L"v6only", {80});
    ASSERT_EQ(v6.addr.si_family, AF_INET6);
    EXPECT_EQ(v6.addr.Ipv6.sin6_addr.s6_addr[0], 0xFE);
    IP::PortProbe none(L"nowhere", {80});
    EXPECT_EQ(none.addr.si_family, 0);
    EXPECT_FALSE(none.Connect(80));
}

TEST(PortProbe, ListeningPortsAreOpenWithOrWithoutABanner) {
    for (bool banner : {false, true}) {
        LoopbackServer server(AF_INET, banner);
        IP::PortProbe probe(L"127.0.0.1", {server.port});
        ULONGLONG start = GetTickCount64();
        EXPECT_TRUE(probe.Connect(server.port)) << "banner " << banner;
        EXPECT_LT(GetTickCount64() - start, 1000u);
    }
    LoopbackServer server6(AF_INET6, false);
    IP::PortProbe probe6(L"::1", {server6.port});
    EXPECT_TRUE(probe6.Connect(server6.port));
}

TEST(PortProbe, ARefusedPortIsClosedWithinTheWait) {
    const unsigned short port = ClosedPort();
    IP::PortProbe probe(L"127.0.0.1", {port});
    ULONGLONG start = GetTickCount64();
    EXPECT_FALSE(probe.Connect(port));
    EXPECT_LT(GetTickCount64() - start, 1500u);
}

TEST(PortProbe, PortNumbers) {
    EXPECT_TRUE(IP::IsPortNumber(0));
    EXPECT_TRUE(IP::IsPortNumber(65535));
    EXPECT_FALSE(IP::IsPortNumber(65536));
}
