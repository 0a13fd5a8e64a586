// Tests against hosts in network namespaces that the test makes inside its
// own loopback-only namespace: a host behind a forwarding router namespace,
// and a host that ignores echo requests. Serial: the extra interfaces must
// not be seen by tests that check the namespace holds only loopback.

#include <winsock2.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "NetnsHosts.h"
#include "net/IcmpEcho.h"
#include "net/Ping.h"

namespace {

in_addr V4(const char* text) {
    in_addr a{};
    inet_pton(AF_INET, text, &a);
    return a;
}

class MultiHost : public testing::Test {
protected:
    static void SetUpTestSuite() { _state = TESTS::RunHostsScript(L"up"); }
    static void TearDownTestSuite() { TESTS::RunHostsScript(L"down"); }
    void SetUp() override { ASSERT_EQ(_state, "ok") << "the test hosts could not be made"; }
    static std::string _state;
};
std::string MultiHost::_state;

}  // namespace

TEST_F(MultiHost, PingThroughTheRouterAndTtlExpiry) {
    IP::IPv4Ping reach(2000, 64, L"10.200.2.2");
    EXPECT_EQ(reach.Execute(), IP::PING_REPLY) << reach.lastError;
    EXPECT_EQ(reach.GetReplyAddress(), L"10.200.2.2");
    EXPECT_EQ(reach.GetTtl(), 63);  // one router on the way

    IP::IPv4Ping expire(2000, 1, L"10.200.2.2");
    const int code = expire.Execute();
    if (TESTS::RunningUnderWine()) {
        // Wine's ICMP service does not pass the router's time-exceeded
        // message on: the echo times out (measured: status and last error
        // 11010). The raw-socket test below shows the router does answer.
        EXPECT_EQ(code, IP::PING_TIMEOUT);
        EXPECT_EQ(expire.lastError, static_cast<DWORD>(IP_REQ_TIMED_OUT));
    } else {
        EXPECT_EQ(code, IP::PING_TTL_EXPIRED) << "status " << expire.GetStatus() << " error " << expire.lastError;
        EXPECT_EQ(expire.GetReplyAddress(), L"10.200.1.2");
    }
}

TEST_F(MultiHost, TheRoutersTimeExceededMatchesTheRequestItQuotes) {
    WSADATA wsa;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &wsa), 0);
    SOCKET s = socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
    ASSERT_NE(s, INVALID_SOCKET);
    int ttl = 1;
    setsockopt(s, IPPROTO_IP, IP_TTL, reinterpret_cast<const char*>(&ttl), sizeof(ttl));
    IP::ICMPMessage m{8, 0, 0, htons(0x4242), htons(IP::NextEchoSequence()), 1, 0};
    m.checksum = IP::IcmpChecksum(&m, sizeof(m));
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr = V4("10.200.2.2");
    ASSERT_EQ(sendto(s, reinterpret_cast<const char*>(&m), sizeof(m), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to)),
              static_cast<int>(sizeof(m)));
    const DWORD key = (static_cast<DWORD>(m.identifier) << 16) | m.sequence;
    bool expired = false;
    std::string from;
    for (ULONGLONG end = GetTickCount64() + 3000; !expired && GetTickCount64() < end;) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(s, &readable);
        timeval tv{0, 200000};
        if (select(0, &readable, nullptr, nullptr, &tv) <= 0) continue;
        char packet[1500];
        sockaddr_in source{};
        int length = sizeof(source);
        int n = recvfrom(s, packet, sizeof(packet), 0, reinterpret_cast<sockaddr*>(&source), &length);
        IP::EchoMatch match;
        if (n > 0 && IP::MatchEchoPacket(AF_INET, packet, n, match) && match.key == key && match.type == 11) {
            expired = true;
            char text[32] = {};
            inet_ntop(AF_INET, &source.sin_addr, text, sizeof(text));
            from = text;
        }
    }
    closesocket(s);
    WSACleanup();
    EXPECT_TRUE(expired);
    EXPECT_EQ(from, "10.200.1.2");
}

TEST_F(MultiHost, EchoEngineAcrossNamespaces) {
    auto* engine = IP::ICMPEcho4::Attach();
    ASSERT_TRUE(engine->HasSocket());
    EXPECT_EQ(engine->SendEcho(V4("10.200.2.2"), 2000), 0);
    EXPECT_EQ(engine->SendEcho(V4("10.200.1.2"), 2000), 0);
    // The host that ignores echo requests: no reply within the time-out.
    ULONGLONG start = GetTickCount64();
    EXPECT_EQ(engine->SendEcho(V4("10.200.3.2"), 700), 8);
    const ULONGLONG took = GetTickCount64() - start;
    EXPECT_GE(took, 650u);
    EXPECT_LT(took, 1500u);
    IP::ICMPEcho4::Detach();
}

TEST_F(MultiHost, TheRoutersUnreachableAnswerWakesTheEchoSender) {
    // Nobody holds 10.200.2.99: the router gives up resolving it (about 3 s)
    // and answers with host unreachable, which quotes the request.
    auto* engine = IP::ICMPEcho4::Attach();
    ASSERT_TRUE(engine->HasSocket());
    EXPECT_EQ(engine->SendEcho(V4("10.200.2.99"), 6000), 3);
    IP::ICMPEcho4::Detach();

    IP::IPv4Ping ping(5000, 64, L"10.200.2.99");
    const int code = ping.Execute();
    std::printf("IcmpSendEcho to an unresolvable host behind the router: code %d, status %lu, error %lu\n", code,
                static_cast<unsigned long>(ping.replyCount ? ping.GetStatus() : 0),
                static_cast<unsigned long>(ping.lastError));
    if (TESTS::RunningUnderWine()) {
        // Measured: Wine's ICMP service passes no error messages on.
        EXPECT_EQ(code, IP::PING_TIMEOUT);
    } else {
        EXPECT_EQ(code, IP::PING_HOST_UNREACHABLE);
    }
}

TEST_F(MultiHost, PingOfTheSilentHostTimesOut) {
    IP::IPv4Ping silent(700, 64, L"10.200.3.2");
    EXPECT_EQ(silent.Execute(), IP::PING_TIMEOUT) << silent.lastError;
}
