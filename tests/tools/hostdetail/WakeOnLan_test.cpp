#include <winsock2.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include <vector>

#include "tools/hostdetail/WakeOnLan.h"

namespace {

// A UDP socket on 127.0.0.1 that the magic packet is pointed at.
class UdpListener {
public:
    UdpListener() {
        WSADATA data{};
        WSAStartup(MAKEWORD(2, 2), &data);
        _socket = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(_socket, reinterpret_cast<sockaddr*>(&at), sizeof(at));
        int size = sizeof(_address);
        getsockname(_socket, reinterpret_cast<sockaddr*>(&_address), &size);
        DWORD timeout = 3000;
        setsockopt(_socket, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof(timeout));
    }
    ~UdpListener() {
        closesocket(_socket);
        WSACleanup();
    }
    sockaddr_in Address() const { return _address; }
    // The next datagram (empty after the time-out).
    std::vector<unsigned char> Receive() {
        std::vector<unsigned char> buffer(2048);
        const int n = recv(_socket, reinterpret_cast<char*>(buffer.data()), static_cast<int>(buffer.size()), 0);
        buffer.resize(n > 0 ? static_cast<size_t>(n) : 0);
        return buffer;
    }

private:
    SOCKET _socket = INVALID_SOCKET;
    sockaddr_in _address{};
};

struct WakeOnLanFixture : testing::Test {
    UdpListener listener;
    SYSTEM::ScopedSlot<HOSTDETAIL::WakeOnLanDestinationSlot> destination{
        [address = listener.Address()] { return address; }};
};

}  // namespace

TEST(WakeOnLanTarget, RefusesTextsThatAreNotSixGroups) {
    struct Case {
        const wchar_t* text;
        bool target;
    } cases[] = {
        {L"", false},
        {L"-", false},
        {L"52-54-00-C0-07", false},
        {L"52-54-00-C0-07-02-03", false},
        {L"52-54-00-C0-07-02", true},
        {L"52-54-00-c0-7-2", true},
    };
    for (const auto& c : cases) EXPECT_EQ(HOSTDETAIL::IsWakeOnLanTarget(c.text), c.target) << c.text;
}

TEST(WakeOnLanTarget, ParsesOneOrTwoDigitsOfEitherCase) {
    EXPECT_EQ(HOSTDETAIL::ParseMacText(L"52-54-00-c0-7-2"), (HOSTDETAIL::MacBytes{0x52, 0x54, 0x00, 0xC0, 0x07, 0x02}));
    for (const wchar_t* bad : {L"52-54-00-C0-07-0G", L"52-54-00-C0-07-123", L"52-54--C0-07-02", L"52:54:00:C0:07:02"})
        EXPECT_FALSE(HOSTDETAIL::ParseMacText(bad).has_value()) << bad;
}

TEST(WakeOnLanDestination, IsTheBroadcastAddressPortNineByDefault) {
    const sockaddr_in to = HOSTDETAIL::BroadcastDestination();
    EXPECT_EQ(to.sin_family, AF_INET);
    EXPECT_EQ(ntohs(to.sin_port), 9);
    EXPECT_EQ(ntohl(to.sin_addr.s_addr), INADDR_BROADCAST);
}

TEST_F(WakeOnLanFixture, SendsExactlyOneMagicPacketOf102Bytes) {
    EXPECT_EQ(HOSTDETAIL::SendMagicPacket(L"52-54-00-c0-07-02"), HOSTDETAIL::WOL_SENT);
    const std::vector<unsigned char> packet = listener.Receive();
    ASSERT_EQ(packet.size(), 102u);
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(packet[i], 0xFF) << i;
    const unsigned char mac[6] = {0x52, 0x54, 0x00, 0xC0, 0x07, 0x02};
    for (size_t copy = 0; copy < 16; ++copy)
        for (size_t i = 0; i < 6; ++i) EXPECT_EQ(packet[6 + copy * 6 + i], mac[i]) << copy << "/" << i;
}

TEST_F(WakeOnLanFixture, ABadAddressSendsNothing) {
    EXPECT_EQ(HOSTDETAIL::SendMagicPacket(L"52-54-00-C0-07"), HOSTDETAIL::WOL_FAILED);
    EXPECT_EQ(HOSTDETAIL::SendMagicPacket(L"-"), HOSTDETAIL::WOL_FAILED);
    EXPECT_TRUE(listener.Receive().empty());
}

TEST(WakeOnLanSend, AFailedSendIsAFailure) {
    // Port 0 cannot be sent to: sendto fails and the packet does not count
    // as sent.
    SYSTEM::ScopedSlot<HOSTDETAIL::WakeOnLanDestinationSlot> nowhere{[] {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return to;
    }};
    EXPECT_EQ(HOSTDETAIL::SendMagicPacket(L"52-54-00-C0-07-02"), HOSTDETAIL::WOL_FAILED);
}
