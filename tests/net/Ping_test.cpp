#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <icmpapi.h>

#include <gtest/gtest.h>

#include "net/Ping.h"

namespace {

// A ping whose service answers with a recorded status (or no reply and a
// recorded error).
class RecordedPing : public IP::Ping {
public:
    RecordedPing(DWORD replies, ULONG status, DWORD error) : Ping(100, 3), _replies(replies), _error(error) {
        _reply.Status = status;
    }
    ULONG GetStatus() override { return _reply.Status; }
    DWORD SendEcho(void* data, WORD size, IP_OPTION_INFORMATION* options, DWORD wait) override {
        sentSize = size;
        sentData.assign(static_cast<char*>(data), size);
        sentTtl = options->Ttl;
        sentWait = wait;
        SetLastError(_error);
        return _replies;
    }
    const BYTE* GetReply() override { return reinterpret_cast<const BYTE*>(&_reply); }
    UCHAR GetTtl() override { return 0; }

    WORD sentSize = 0;
    std::string sentData;
    UCHAR sentTtl = 0;
    DWORD sentWait = 0;

private:
    ICMP_ECHO_REPLY _reply{};
    DWORD _replies;
    DWORD _error;
};

}  // namespace

TEST(Ping, StatusesBecomeResultCodes) {
    struct Case {
        DWORD replies;
        ULONG status;
        DWORD error;
        int code;
    } cases[] = {
        {1, IP_SUCCESS, 0, 0},
        {1, IP_REQ_TIMED_OUT, 0, 1},
        {0, 0, IP_REQ_TIMED_OUT, 1},
        {0, 0, ERROR_NETWORK_UNREACHABLE, 2},
        {1, IP_BAD_DESTINATION, 0, 2},
        {1, IP_TTL_EXPIRED_TRANSIT, 0, 3},
        {1, IP_TTL_EXPIRED_REASSEM, 0, 3},
        {1, IP_DEST_NET_UNREACHABLE, 0, 4},
        {1, IP_DEST_HOST_UNREACHABLE, 0, 5},
        {1, IP_DEST_PROT_UNREACHABLE, 0, 6},
        {1, IP_DEST_PORT_UNREACHABLE, 0, 7},
    };
    for (const auto& c : cases) {
        RecordedPing ping(c.replies, c.status, c.error);
        EXPECT_EQ(ping.Execute(), c.code) << c.status << "/" << c.error;
        EXPECT_EQ(ping.replyCount, c.replies);
        if (c.replies == 0) {
            EXPECT_EQ(ping.lastError, c.error);
        }
        EXPECT_EQ(ping.sentData, "ICMP SEND DATA");
        EXPECT_EQ(ping.sentTtl, 3);
        EXPECT_EQ(ping.sentWait, 100u);
    }
    EXPECT_EQ(IP::PingStatusTable().size(), 8u);
}

TEST(Ping, ReplyBufferHoldsTheRecordTheDataAndAnErrorHeader) {
    EXPECT_EQ(IP::IPv4Ping::ReplySize(14), sizeof(ICMP_ECHO_REPLY) + 14 + 8);
    EXPECT_EQ(IP::IPv6Ping::ReplySize(14), 36u + 14 + 8);
}

TEST(Ping, LoopbackAnswersThroughTheSystemService) {
    for (const wchar_t* address : {L"127.0.0.1", L"127.0.0.77"}) {
        IP::IPv4Ping ping(1000, 64, address);
        ASSERT_TRUE(ping.IsReady());
        EXPECT_EQ(ping.Execute(), IP::PING_REPLY) << ping.lastError;
        EXPECT_EQ(ping.replyCount, 1u);
        EXPECT_GT(ping.GetTtl(), 0);
        EXPECT_EQ(ping.GetReplyAddress(), address);
    }
    IP::IPv4Ping zero(1000, 64, L"0.0.0.0");
    EXPECT_FALSE(zero.IsReady());
    EXPECT_EQ(zero.Execute(), IP::PING_ERROR);
}

TEST(Ping, IPv6ThroughTheSystemServiceWhereItExists) {
    IP::IPv6Ping ping(1000, 64, L"::1", L"::1");
    const int code = ping.Execute();
    const bool wine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    if (wine) {
        // Measured: this platform has no ICMPv6 service; the echo fails
        // cleanly as an error.
        EXPECT_EQ(code, IP::PING_ERROR);
    } else {
        EXPECT_EQ(code, IP::PING_REPLY);
    }
    EXPECT_EQ(ping.GetTtl(), 0);
    IP::IPv6Ping bad(1000, 64, L"::1", L"127.0.0.1");
    EXPECT_FALSE(bad.IsReady());
    EXPECT_EQ(bad.Execute(), IP::PING_ERROR);
}
