// The echo logs: the fields of request and reply lines, and the files.

#include <winsock2.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "foundation/ProgramState.h"
#include "search/EchoLog.h"

namespace {

using Fields = std::vector<std::wstring>;

class WinsockStarted : public ::testing::Test {
protected:
    void SetUp() override {
        WSADATA wsa;
        ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &wsa), 0);
    }
    void TearDown() override { WSACleanup(); }
};

// An IPv4 packet from 192.168.0.9 to 192.168.0.2 with the message bytes.
std::string Ipv4Packet(const std::string& message) {
    std::string p(20, '\0');
    p[0] = 0x45;
    p[9] = IPPROTO_ICMP;
    const unsigned char source[4] = {192, 168, 0, 9}, destination[4] = {192, 168, 0, 2};
    std::memcpy(&p[12], source, 4);
    std::memcpy(&p[16], destination, 4);
    return p + message;
}

// A 10-byte message: type, code, checksum, id 0x1234 and seq 0x0005 as
// they lie on the wire (network order), data.
std::string Message(unsigned char type) {
    const unsigned char m[10] = {type, 0, 0xAB, 0xCD, 0x12, 0x34, 0x00, 0x05, 1, 0};
    return std::string(reinterpret_cast<const char*>(m), 10);
}

TEST_F(WinsockStarted, RequestLinesNameDestinationTypeAndRawIdentifiers) {
    IP::ICMPMessage message{8, 0, 0, htons(0x1234), htons(5), 1, 0};
    sockaddr_in v4{};
    v4.sin_family = AF_INET;
    inet_pton(AF_INET, "192.168.0.1", &v4.sin_addr);
    // id 0x1234 lies as 12 34, read little-endian: 0x3412 = 13330; seq 00 05: 1280.
    EXPECT_EQ(SEARCH::RequestLogFields(reinterpret_cast<sockaddr*>(&v4), sizeof(v4), message),
              (Fields{L"10", L"192.168.0.1", L"8", L"0", L"13330", L"1280"}));
    sockaddr_in6 v6{};
    v6.sin6_family = AF_INET6;
    inet_pton(AF_INET6, "fe80::1", &v6.sin6_addr);
    message.type = 128;
    EXPECT_EQ(SEARCH::RequestLogFields(reinterpret_cast<sockaddr*>(&v6), sizeof(v6), message),
              (Fields{L"10", L"fe80::1", L"128", L"0", L"13330", L"1280"}));
}

TEST_F(WinsockStarted, ReplyLinesFollowWhatThePacketHolds) {
    struct Case {
        const char* what;
        int family;
        std::string packet;
        Fields fields;
    } cases[] = {
        {"IPv4 reply of 30 bytes", AF_INET, Ipv4Packet(Message(0)),
         {L"30", L"192.168.0.9", L"192.168.0.2", L"0", L"0", L"13330", L"1280"}},
        {"IPv4 header and a short message", AF_INET, Ipv4Packet(Message(0).substr(0, 9)),
         {L"29", L"192.168.0.9", L"192.168.0.2"}},
        {"shorter than an IPv4 header", AF_INET, Message(0), {L"10", L"0", L"0", L"13330", L"1280"}},
        {"a few bytes", AF_INET, std::string("\x45\x00", 2), {L"2"}},
        {"IPv6 reply", AF_INET6, Message(129), {L"10", L"129", L"0", L"13330", L"1280"}},
        {"IPv6 cut short", AF_INET6, Message(129).substr(0, 8), {L"8"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SEARCH::ReplyLogFields(c.family, c.packet.data(), static_cast<unsigned>(c.packet.size())), c.fields)
            << c.what;
}

TEST(EchoLogFile, LiesInTheProgramFolderAndIsEmptiedOnOpen) {
    // Not the current directory, which is the system folder for a
    // scheduled run.
    EXPECT_EQ(SEARCH::EchoLog::Requests().Path(), SYSTEM::ProgramFile(L"echo_request.log"));
    EXPECT_EQ(SEARCH::EchoLog::Replies().Path(), SYSTEM::ProgramFile(L"echo_reply.log"));

    TESTS::TempDir folder;
    SEARCH::EchoLog::SetFolder(folder.Path());
    SEARCH::EchoLog log(L"echo_request.log", {L"size", L"destination", L"type", L"code", L"id", L"seq"});
    EXPECT_EQ(log.Path(), folder.File(L"echo_request.log"));
    folder.Write(L"echo_request.log", "old line\r\n");
    log.WriteLine({L"ignored"});  // not open yet
    ASSERT_TRUE(log.Open());
    log.WriteLine({L"10", L"127.0.0.1", L"8", L"0", L"1", L"256"});
    // Each line is on disk as soon as it is written.
    EXPECT_EQ(TESTS::ReadBytes(log.Path()), "size\tdestination\ttype\tcode\tid\tseq\r\n10\t127.0.0.1\t8\t0\t1\t256\r\n");
    log.Close();
    EXPECT_FALSE(log.IsOpen());
    log.WriteLine({L"after close"});
    EXPECT_EQ(TESTS::ReadBytes(log.Path()).find("after"), std::string::npos);
    SEARCH::EchoLog::SetFolder(L"");
}

}  // namespace
