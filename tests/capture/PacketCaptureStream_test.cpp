#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

#include "CaptureFakes.h"
#include "PacketBytes.h"
#include "capture/WSA_PacketCaptureStream.h"
#include "foundation/StringUtil.h"
#include "settings/WinsockScope.h"

namespace {

IP::AdapterInfo AdapterAt(const wchar_t* address) {
    IP::AdapterInfo a;
    a.addressText = address;
    return a;
}

std::wstring Refusal(int ipVersion, int method) {
    try {
        CreatePacketCaptureStream(ipVersion, method, AdapterAt(L"127.0.0.1"));
    } catch (const std::wstring& text) {
        return text;
    }
    ReleasePacketCaptureStream();
    return L"(made a stream)";
}

// A loopback UDP socket for the streams to receive on.
SOCKET LoopbackUdp() {
    SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&local), sizeof(local));
    return s;
}

bool IsOpenSocket(SOCKET s) {
    int type = 0;
    int size = sizeof(type);
    return getsockopt(s, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &size) == 0;
}

using ReceiveFake = SYSTEM::ScopedSlot<CAPTURE::ReceiveSlot>;

}  // namespace

TEST(PacketCaptureStreamFactory, SharesOneStreamByReferences) {
    TESTS::ScopedReplay replay({});
    ASSERT_EQ(PacketCaptureStreamReferences(), 0);
    PacketCaptureStream* first = CreatePacketCaptureStream(0, 0, AdapterAt(L"127.0.0.1"));
    PacketCaptureStream* second = CreatePacketCaptureStream(0, 0, AdapterAt(L"127.0.0.1"));
    EXPECT_EQ(first, second);
    EXPECT_EQ(PacketCaptureStreamReferences(), 2);
    EXPECT_EQ(replay.log->made, 1);
    // Whatever kind is asked for, the shared one comes back.
    EXPECT_EQ(CreatePacketCaptureStream(1, 1, AdapterAt(L"::1")), first);
    EXPECT_EQ(PacketCaptureStreamReferences(), 3);

    // Refused requests change nothing, with or without a shared stream.
    EXPECT_EQ(Refusal(0, 1), L"本機能は未実装です。");
    EXPECT_EQ(Refusal(2, 0), L"本機能は未実装です。");
    EXPECT_EQ(Refusal(-1, 0), L"本機能は未実装です。");
    EXPECT_EQ(PacketCaptureStreamReferences(), 3);

    ReleasePacketCaptureStream();
    ReleasePacketCaptureStream();
    EXPECT_EQ(replay.log->destroyed, 0);
    ReleasePacketCaptureStream();
    EXPECT_EQ(replay.log->destroyed, 1);
    EXPECT_EQ(PacketCaptureStreamReferences(), 0);
    ReleasePacketCaptureStream();  // nothing held: nothing happens
    EXPECT_EQ(PacketCaptureStreamReferences(), 0);
    EXPECT_EQ(replay.log->destroyed, 1);

    EXPECT_EQ(Refusal(0, 1), L"本機能は未実装です。");
    EXPECT_EQ(Refusal(2, 0), L"本機能は未実装です。");
    EXPECT_EQ(replay.log->made, 1);
    EXPECT_EQ(PacketCaptureStreamReferences(), 0);
}

TEST(PacketCaptureStreamFactory, RawStreamsKeepTheAdapterAddressWithoutAZone) {
    PacketCaptureStream* v6 = CreatePacketCaptureStream(1, 0, AdapterAt(L"fe80::1%5"));
    auto* raw6 = dynamic_cast<WSA_IPv6PacketCaptureStream*>(v6);
    ASSERT_NE(raw6, nullptr);
    EXPECT_EQ(raw6->Address(), L"fe80::1");
    ReleasePacketCaptureStream();
    EXPECT_EQ(WSA_IPv6PacketCaptureStream(L"2001:db8::5").Address(), L"2001:db8::5");

    PacketCaptureStream* v4 = CreatePacketCaptureStream(0, 0, AdapterAt(L"192.168.0.1"));
    auto* raw4 = dynamic_cast<WSA_IPv4PacketCaptureStream*>(v4);
    ASSERT_NE(raw4, nullptr);
    EXPECT_EQ(raw4->Address(), L"192.168.0.1");
    EXPECT_TRUE(raw4->CheckState());
    ReleasePacketCaptureStream();
    EXPECT_EQ(PacketCaptureStreamReferences(), 0);
}

// Raw capture is refused here (Wine: no raw IP sockets): the start says
// so with the socket text and leaves the stream without a socket.
TEST(WSA_PacketCaptureStream, StartWithoutRawSocketsThrowsTheSocketText) {
    WinsockScope winsock;
    ASSERT_TRUE(winsock.Started());
    WSA_IPv4PacketCaptureStream v4(L"127.0.0.1");
    WSA_IPv6PacketCaptureStream v6(L"::1");
    for (PacketCaptureStream* stream : {static_cast<PacketCaptureStream*>(&v4), static_cast<PacketCaptureStream*>(&v6)}) {
        std::wstring text;
        try {
            stream->Start();
        } catch (const std::wstring& raised) {
            text = raised;
        }
        EXPECT_EQ(text, L"ソケットの初期化に失敗しました。");
        PacketRecord r;
        EXPECT_FALSE(stream->Receive(r));
        EXPECT_TRUE(r.time.empty());
        stream->Stop();
        stream->ForceStop();
    }
}

// A packet larger than the buffer is a packet cut to 1024 bytes, not a
// failed receive; a time-out leaves the record alone.
TEST(WSA_PacketCaptureStream, OversizedPacketIsCutAndATimeOutIsNoPacket) {
    WinsockScope winsock;
    TESTS::IPv4Packet big;
    big.protocol = 17;
    big.sourcePort = 53;
    big.destinationPort = 1024;
    big.length = 1500;
    const std::vector<BYTE> bytes = big.Bytes();
    int error = WSAEMSGSIZE;
    ReceiveFake fake([&](SOCKET, char* buffer, ULONG size, DWORD& received) {
        memcpy(buffer, bytes.data(), std::min<size_t>(size, bytes.size()));
        received = 0;  // what the platform reports with the error
        return error;
    });
    WSA_IPv4PacketCaptureStream stream(L"127.0.0.1");
    stream.ReplaceSocket(LoopbackUdp());
    PacketRecord r;
    ASSERT_TRUE(stream.Receive(r));
    EXPECT_EQ(r.length, 1024u);
    EXPECT_EQ(r.hexDump.size(), 3 * 1024u);
    EXPECT_EQ(r.textDump.size(), 1024u);
    EXPECT_EQ(r.sourcePort, L"53");
    EXPECT_EQ(r.protocolName, L"UDP");
    EXPECT_TRUE(r.IsValid());

    error = WSAETIMEDOUT;
    PacketRecord untouched;
    EXPECT_FALSE(stream.Receive(untouched));
    EXPECT_TRUE(untouched.time.empty());
    EXPECT_EQ(untouched.length, 0u);
}

// What a receive tells the capture loop: a packet, a wait that ended
// without one, or a failure at once with its error.
TEST(WSA_PacketCaptureStream, ReceiveTellsAFailureFromATimeOut) {
    WinsockScope winsock;
    struct Case {
        int result;  // of the platform's receive
        bool packet;
        int error;
    };
    const Case cases[] = {
        {0, true, 0},
        {WSAENETDOWN, false, WSAENETDOWN},
        {WSAEMSGSIZE, true, 0},
        {WSAENOBUFS, false, WSAENOBUFS},
        {WSAETIMEDOUT, false, 0},
    };
    int result = 0;
    ReceiveFake fake([&](SOCKET, char*, ULONG, DWORD& received) {
        received = 40;
        return result;
    });
    WSA_IPv4PacketCaptureStream stream(L"127.0.0.1");
    stream.ReplaceSocket(LoopbackUdp());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        result = c.result;
        PacketRecord r;
        EXPECT_EQ(stream.Receive(r), c.packet);
        EXPECT_EQ(stream.ReceiveError(), c.error);
    }
    // A stopped stream has no socket: no failure either.
    result = WSAENETDOWN;
    PacketRecord r;
    EXPECT_FALSE(stream.Receive(r));
    stream.Stop();
    EXPECT_FALSE(stream.Receive(r));
    EXPECT_EQ(stream.ReceiveError(), 0);
}

// The address the start binds: an IPv6 link-local address (fe80::/10) in
// the zone of the adapter's interface, any other with zone 0. The bind
// answers as Windows does on a LAN without IPv6 routers, where a link-local
// address without its zone is refused. The start then goes on to the
// receive-all mode, which a UDP socket refuses.
TEST(WSA_PacketCaptureStream, BindsALinkLocalAddressInTheAdapterZone) {
    WinsockScope winsock;
    ASSERT_TRUE(winsock.Started());
    struct Case {
        int ipVersion;
        const wchar_t* address;
        ULONG64 interfaceIndex;
        ULONG scope;
        const wchar_t* thrown;
    };
    const wchar_t* const kReceiveAll = L"パケット受信設定に失敗しました。";
    const Case cases[] = {
        {1, L"fe80::1234:5678", 5, 5, kReceiveAll},
        {1, L"fe80::1%5", 12, 12, kReceiveAll},
        {1, L"febf:ffff::1", 7, 7, kReceiveAll},  // the last /16 of fe80::/10
        {1, L"fec0::1", 7, 0, kReceiveAll},       // past it
        {1, L"2001:db8::5", 5, 0, kReceiveAll},
        {1, L"::1", 1, 0, kReceiveAll},
        {1, L"fe80::1", 0, 0, L"バインドに失敗しました。"},  // no index known
        {0, L"127.0.0.1", 5, 0, kReceiveAll},
    };
    SYSTEM::ScopedSlot<CAPTURE::RawSocketSlot> opener(
        [](int family) { return socket(family, SOCK_DGRAM, IPPROTO_UDP); });
    SOCKADDR_INET bound{};
    int boundSize = 0;
    SYSTEM::ScopedSlot<CAPTURE::BindSlot> binder([&](SOCKET, const sockaddr* address, int size) {
        bound = {};
        memcpy(&bound, address, std::min<size_t>(size, sizeof(bound)));
        boundSize = size;
        const bool linkLocal = address->sa_family == AF_INET6 && IN6_IS_ADDR_LINKLOCAL(&bound.Ipv6.sin6_addr);
        return linkLocal && bound.Ipv6.sin6_scope_id == 0 ? WSAEADDRNOTAVAIL : 0;
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << STRING::ToUtf8(c.address) << " on " << c.interfaceIndex);
        IP::AdapterInfo adapter = AdapterAt(c.address);
        adapter.ipv6InterfaceIndex = c.interfaceIndex;
        PacketCaptureStream* stream = CreatePacketCaptureStream(c.ipVersion, 0, adapter);
        std::wstring thrown;
        try {
            stream->Start();
        } catch (const std::wstring& text) {
            thrown = text;
        }
        ReleasePacketCaptureStream();
        EXPECT_EQ(thrown, c.thrown);
        const std::wstring address = std::wstring(c.address).substr(0, std::wstring(c.address).find(L'%'));
        if (c.ipVersion == 0) {
            ASSERT_EQ(boundSize, static_cast<int>(sizeof(sockaddr_in)));
            EXPECT_EQ(bound.Ipv4.sin_family, AF_INET);
            EXPECT_EQ(bound.Ipv4.sin_port, 0);
            EXPECT_EQ(bound.Ipv4.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
            continue;
        }
        ASSERT_EQ(boundSize, static_cast<int>(sizeof(sockaddr_in6)));
        EXPECT_EQ(bound.Ipv6.sin6_family, AF_INET6);
        EXPECT_EQ(bound.Ipv6.sin6_port, 0);
        EXPECT_EQ(bound.Ipv6.sin6_flowinfo, 0u);
        EXPECT_EQ(bound.Ipv6.sin6_scope_id, c.scope);
        IN6_ADDR expected{};
        ASSERT_EQ(InetPtonW(AF_INET6, address.c_str(), &expected), 1);
        EXPECT_EQ(memcmp(&bound.Ipv6.sin6_addr, &expected, sizeof(expected)), 0);
    }
    EXPECT_EQ(PacketCaptureStreamReferences(), 0);
}

// The same through the platform's receive: a 1500-byte datagram on a
// loopback socket read into the 1024-byte buffer.
TEST(WSA_PacketCaptureStream, PlatformReceiveOfADatagramLargerThanTheBuffer) {
    WinsockScope winsock;
    SOCKET s = LoopbackUdp();
    sockaddr_in to{};
    int size = sizeof(to);
    getsockname(s, reinterpret_cast<sockaddr*>(&to), &size);
    DWORD timeout = 2000;
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof(timeout));
    std::vector<char> datagram(1500, 'x');
    ASSERT_EQ(sendto(s, datagram.data(), 1500, 0, reinterpret_cast<sockaddr*>(&to), sizeof(to)), 1500);
    WSA_IPv6PacketCaptureStream stream(L"::1");
    stream.ReplaceSocket(s);
    PacketRecord r;
    ASSERT_TRUE(stream.Receive(r));
    EXPECT_EQ(r.length, 1024u);
    EXPECT_EQ(r.textDump, std::wstring(1024, L'x'));
}

// A stop from another thread while a receive waits: the socket stays open
// until that receive has returned, and is closed then.
TEST(WSA_PacketCaptureStream, StopDuringAReceiveClosesTheSocketAfterIt) {
    WinsockScope winsock;
    SYSTEM::WaitFlag entered, release;
    std::atomic<bool> openWhenResumed{false};
    ReceiveFake fake([&](SOCKET s, char*, ULONG, DWORD&) {
        entered.Set();
        release.Wait(5000);
        openWhenResumed = IsOpenSocket(s);
        return WSAETIMEDOUT;
    });
    WSA_IPv4PacketCaptureStream stream(L"127.0.0.1");
    SOCKET s = LoopbackUdp();
    stream.ReplaceSocket(s);
    std::thread receiver([&] {
        PacketRecord r;
        EXPECT_FALSE(stream.Receive(r));
    });
    ASSERT_NE(entered.Wait(5000), 0);
    stream.Stop();
    EXPECT_FALSE(stream.HasSocket());
    EXPECT_TRUE(IsOpenSocket(s));
    release.Set();
    receiver.join();
    EXPECT_TRUE(openWhenResumed);
    EXPECT_FALSE(IsOpenSocket(s));
    PacketRecord r;
    EXPECT_FALSE(stream.Receive(r));
}
