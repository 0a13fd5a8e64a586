#include <winsock2.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/ScopeExit.h"
#include "net/IcmpEcho.h"

namespace {

in_addr V4(const char* text) {
    in_addr a{};
    inet_pton(AF_INET, text, &a);
    return a;
}

// An IPv4 packet: a 20-byte header (TOS and protocol given) and the body.
std::string Ipv4Packet(const std::string& icmp, UCHAR tos = 0, UCHAR protocol = IPPROTO_ICMP) {
    std::string p(20, '\0');
    p[0] = 0x45;
    p[1] = static_cast<char>(tos);
    p[8] = 64;
    p[9] = static_cast<char>(protocol);
    return p + icmp;
}

std::string Icmp(UCHAR type, USHORT id, USHORT seq, std::string rest = std::string("\x01\x00", 2)) {
    std::string m(8, '\0');
    m[0] = static_cast<char>(type);
    std::memcpy(&m[4], &id, 2);
    std::memcpy(&m[6], &seq, 2);
    return m + rest;
}

std::string Ipv6Header() {
    std::string h(40, '\0');
    h[0] = 0x60;
    h[6] = static_cast<char>(IPPROTO_ICMPV6);
    return h;
}

// A raw socket of recorded traffic: every request sent gets the answer the
// test prepared (echo reply, nothing, or a late reply).
class RecordedSocket : public IP::IcmpRawSocket {
public:
    // STALLED: the reply is there at once, but reading it takes 300 ms (a
    // receive thread the machine keeps from running). SLOW_SEND: the send
    // itself is made 300 ms after it was asked for, and the call returns
    // 300 ms after that (a send thread kept from running around it).
    enum Mode { ECHO, SILENT, LATE, STALLED, SLOW_SEND };
    explicit RecordedSocket(int family, Mode mode) : _family(family), _mode(mode) {}
    bool Send(const sockaddr*, int, const char* data, int length) override {
        if (_mode == SILENT) return true;
        if (_mode == SLOW_SEND) Sleep(300);
        SYSTEM::ScopeExit after([this] {
            if (_mode == SLOW_SEND) Sleep(300);
        });
        std::string request(data, length);
        std::string reply = request;
        reply[0] = static_cast<char>(_family == AF_INET ? 0 : 129);
        if (_family == AF_INET) reply = Ipv4Packet(reply);
        std::lock_guard<std::mutex> guard(_lock);
        _replies.push_back({GetTickCount64() + (_mode == LATE ? 300 : 0), reply});
        return true;
    }
    bool WaitReadable(DWORD timeoutMs) override {
        ULONGLONG end = GetTickCount64() + timeoutMs;
        do {
            {
                std::lock_guard<std::mutex> guard(_lock);
                if (!_replies.empty() && _replies.front().first <= GetTickCount64()) return true;
            }
            Sleep(5);
        } while (GetTickCount64() < end);
        return false;
    }
    int Receive(char* data, int length) override {
        if (_mode == STALLED) {
            bool waiting;
            {
                std::lock_guard<std::mutex> guard(_lock);
                waiting = !_replies.empty();
            }
            if (waiting) Sleep(300);
        }
        std::lock_guard<std::mutex> guard(_lock);
        // A late reply is not there before its time.
        if (_replies.empty() || _replies.front().first > GetTickCount64()) return -1;
        std::string reply = _replies.front().second;
        _replies.pop_front();
        int n = static_cast<int>(reply.size()) < length ? static_cast<int>(reply.size()) : length;
        std::memcpy(data, reply.data(), n);
        return n;
    }

private:
    int _family;
    Mode _mode;
    std::mutex _lock;
    std::deque<std::pair<ULONGLONG, std::string>> _replies;
};

class ScopedSocketFactory {
public:
    explicit ScopedSocketFactory(RecordedSocket::Mode mode) {
        IP::SetIcmpSocketFactory([mode](int family) { return std::make_unique<RecordedSocket>(family, mode); });
    }
    ~ScopedSocketFactory() { IP::SetIcmpSocketFactory(nullptr); }
};

}  // namespace

TEST(IcmpEchoMatch, RepliesByHeaderErrorsByTheQuotedRequest) {
    const USHORT id = htons(0x1234), seq = htons(7);
    const DWORD key = (static_cast<DWORD>(id) << 16) | seq;
    const std::string request = Icmp(8, id, seq);
    struct Case {
        const char* what;
        int family;
        std::string packet;
        bool matches;
        UCHAR type;
    } cases[] = {
        {"echo reply", AF_INET, Ipv4Packet(Icmp(0, id, seq)), true, 0},
        {"own request seen on loopback", AF_INET, Ipv4Packet(request), false, 0},
        {"reply with a non-zero TOS", AF_INET, Ipv4Packet(Icmp(0, id, seq), 0x10), false, 0},
        {"router's error with TOS 0xC0", AF_INET, Ipv4Packet(Icmp(11, 0, 0, "") + Ipv4Packet(request.substr(0, 8)), 0xC0),
         true, 11},
        {"not ICMP", AF_INET, Ipv4Packet(Icmp(0, id, seq), 0, IPPROTO_UDP), false, 0},
        {"too short", AF_INET, Ipv4Packet("\x00\x00", 0).substr(0, 24), false, 0},
        {"time exceeded quoting the request", AF_INET,
         Ipv4Packet(Icmp(11, 0, 0, "") + Ipv4Packet(request.substr(0, 8))), true, 11},
        {"unreachable quoting the request", AF_INET,
         Ipv4Packet(Icmp(3, 0, 0, "") + Ipv4Packet(request.substr(0, 8))), true, 3},
        {"error quoting a reply", AF_INET, Ipv4Packet(Icmp(3, 0, 0, "") + Ipv4Packet(Icmp(0, id, seq))), false, 0},
        {"ICMPv6 echo reply", AF_INET6, Icmp(129, id, seq), true, 129},
        {"ICMPv6 own request", AF_INET6, Icmp(128, id, seq), false, 0},
        {"ICMPv6 time exceeded quoting the request", AF_INET6, Icmp(3, 0, 0, "") + Ipv6Header() + Icmp(128, id, seq),
         true, 3},
        {"ICMPv6 unreachable quoting the request", AF_INET6, Icmp(1, 0, 0, "") + Ipv6Header() + Icmp(128, id, seq),
         true, 1},
        {"ICMPv6 error cut short", AF_INET6, Icmp(1, 0, 0, "") + Ipv6Header(), false, 0},
    };
    // An error answers the request it quotes, not the numbers in its own header.
    const std::string other = Ipv4Packet(Icmp(3, id, seq, "") + Ipv4Packet(Icmp(8, htons(1), htons(2))));
    IP::EchoMatch quoted;
    ASSERT_TRUE(IP::MatchEchoPacket(AF_INET, other.data(), static_cast<int>(other.size()), quoted));
    EXPECT_EQ(quoted.key, (static_cast<DWORD>(htons(1)) << 16) | htons(2));
    for (const auto& c : cases) {
        IP::EchoMatch match;
        const bool matched =
            IP::MatchEchoPacket(c.family, c.packet.data(), static_cast<int>(c.packet.size()), match);
        EXPECT_EQ(matched, c.matches) << c.what;
        if (matched && c.matches) {
            EXPECT_EQ(match.key, key) << c.what;
            EXPECT_EQ(match.type, c.type) << c.what;
        }
    }
}

TEST(IcmpEchoMatch, ChecksumAndSequence) {
    // A request of identifier 0x1234 and sequence 1: sum 0x0800 + 0x1234 +
    // 0x0001 + 0x0100 = 0x1B35, inverted 0xE4CA.
    IP::ICMPMessage m{8, 0, 0, htons(0x1234), htons(1), 1, 0};
    EXPECT_EQ(ntohs(IP::IcmpChecksum(&m, sizeof(m))), 0xE4CA);
    m.checksum = IP::IcmpChecksum(&m, sizeof(m));
    EXPECT_EQ(IP::IcmpChecksum(&m, sizeof(m)), 0);  // a correct message sums to zero
    USHORT a = IP::NextEchoSequence(), b = IP::NextEchoSequence();
    EXPECT_EQ(static_cast<USHORT>(a + 1), b);
}

// Counts what the engine shows it; once `removed` is set, any call is one
// too many.
struct CountingObserver : IP::ICMPEcho4::Observer {
    void OnRequest(const sockaddr_in&, const IP::ICMPMessage& m) override {
        if (m.type == 8) ++requests;
        if (removed) ++late;
    }
    void OnPacket(const char*, unsigned) override {
        ++packets;
        if (removed) ++late;
    }
    std::atomic<int> requests{0}, packets{0}, late{0};
    std::atomic<bool> removed{false};
};

TEST(IcmpEcho, FiftyThreadsGetTheirRepliesFromLoopback) {
    auto* engine = IP::ICMPEcho4::Attach();
    ASSERT_TRUE(engine->HasSocket()) << "raw ICMP sockets need administrative rights";
    CountingObserver observer;
    engine->AddObserver(&observer);
    std::atomic<int>& requests = observer.requests;
    std::atomic<int>& packets = observer.packets;
    std::vector<UCHAR> results(50, 99);
    std::vector<std::thread> threads;
    for (int i = 0; i < 50; ++i)
        threads.emplace_back([&, i] {
            std::string text = "127.0.0." + std::to_string(i + 1);
            results[i] = engine->SendEcho(V4(text.c_str()), 2000);
        });
    for (auto& t : threads) t.join();
    for (int i = 0; i < 50; ++i) EXPECT_EQ(results[i], 0) << "127.0.0." << i + 1;
    EXPECT_EQ(requests.load(), 50);
    EXPECT_GE(packets.load(), 50);
    engine->RemoveObserver(&observer);
    IP::ICMPEcho4::Detach();
}

TEST(IcmpEcho, ObserversComeAndGoWhileEchoesFly) {
    ScopedSocketFactory recorded(RecordedSocket::ECHO);
    auto* engine = IP::ICMPEcho4::Attach();
    // One observer stays for the whole run: it sees every request and every
    // packet.
    CountingObserver steady;
    engine->AddObserver(&steady);
    std::atomic<bool> stop{false};
    std::atomic<int> answered{0}, unanswered{0};
    std::vector<std::thread> senders;
    for (int i = 0; i < 8; ++i)
        senders.emplace_back([&] {
            while (!stop) (engine->SendEcho(V4("127.0.0.1"), 2000) == 0 ? answered : unanswered)++;
        });
    // Others are added and removed while the requests go out; once removed,
    // an observer is never called again, so it may go at once.
    int seen = 0, late = 0;
    const ULONGLONG end = GetTickCount64() + 1500;
    while (GetTickCount64() < end) {
        auto passing = std::make_unique<CountingObserver>();
        engine->AddObserver(passing.get());
        Sleep(2);
        engine->RemoveObserver(passing.get());
        passing->removed = true;
        Sleep(1);
        seen += passing->requests + passing->packets;
        late += passing->late;
    }
    stop = true;
    for (auto& t : senders) t.join();
    engine->RemoveObserver(&steady);
    IP::ICMPEcho4::Detach();
    EXPECT_EQ(late, 0) << "an observer was called after it was removed";
    EXPECT_GT(seen, 0);
    EXPECT_EQ(unanswered.load(), 0);
    EXPECT_GT(answered.load(), 100);
    EXPECT_EQ(steady.requests.load(), answered.load());
    EXPECT_EQ(steady.packets.load(), answered.load());
}

TEST(IcmpEcho, TwoThreadsPingingOneAddressEachGetTheirOwnReply) {
    auto* engine = IP::ICMPEcho4::Attach();
    ASSERT_TRUE(engine->HasSocket());
    for (int round = 0; round < 20; ++round) {
        UCHAR a = 99, b = 99;
        std::thread ta([&] { a = engine->SendEcho(V4("127.0.0.9"), 2000); });
        std::thread tb([&] { b = engine->SendEcho(V4("127.0.0.9"), 2000); });
        ta.join();
        tb.join();
        EXPECT_EQ(a, 0);
        EXPECT_EQ(b, 0);
    }
    IP::ICMPEcho4::Detach();
}

TEST(IcmpEcho, RecordedIPv6RepliesWakeTheirSenders) {
    ScopedSocketFactory recorded(RecordedSocket::ECHO);
    auto* engine = IP::ICMPEcho6::Attach();
    std::vector<UCHAR> results(8, 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] { results[i] = engine->SendEcho(in6addr_loopback, 1000); });
    for (auto& t : threads) t.join();
    for (UCHAR r : results) EXPECT_EQ(r, 129);
    IP::ICMPEcho6::Detach();
}

TEST(IcmpEcho, LateRepliesAndSilenceGiveTheRequestType) {
    {
        ScopedSocketFactory late(RecordedSocket::LATE);
        auto* engine = IP::ICMPEcho4::Attach();
        EXPECT_EQ(engine->SendEcho(V4("127.0.0.1"), 100), 8);
        IP::ICMPEcho4::Detach();
    }
    {
        ScopedSocketFactory silent(RecordedSocket::SILENT);
        auto* engine = IP::ICMPEcho6::Attach();
        ULONGLONG start = GetTickCount64();
        EXPECT_EQ(engine->SendEcho(in6addr_loopback, 200), 128);
        EXPECT_LT(GetTickCount64() - start, 1000u);
        IP::ICMPEcho6::Detach();
    }
}

TEST(IcmpEcho, AReplyThatCameInTimeCountsHoweverLateItIsRead) {
    {
        ScopedSocketFactory stalled(RecordedSocket::STALLED);
        auto* engine = IP::ICMPEcho4::Attach();
        const ULONGLONG start = GetTickCount64();
        EXPECT_EQ(engine->SendEcho(V4("127.0.0.1"), 100), 0);
        EXPECT_GE(GetTickCount64() - start, 250u) << "the caller waited for the reply to be read";
        IP::ICMPEcho4::Detach();
    }
    {
        // The time counts from when the request left, however long it
        // waited to be sent and however late its send is noted.
        ScopedSocketFactory slow(RecordedSocket::SLOW_SEND);
        auto* engine = IP::ICMPEcho4::Attach();
        EXPECT_EQ(engine->SendEcho(V4("127.0.0.1"), 100), 0);
        IP::ICMPEcho4::Detach();
    }
}

TEST(IcmpEcho, DestroyingTheEngineWakesWaitingSenders) {
    ScopedSocketFactory silent(RecordedSocket::SILENT);
    auto* engine = new IP::ICMPEcho4();
    std::vector<UCHAR> results(4, 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) threads.emplace_back([&, i] { results[i] = engine->SendEcho(V4("127.0.0.1"), 30000); });
    Sleep(200);
    ULONGLONG start = GetTickCount64();
    delete engine;
    for (auto& t : threads) t.join();
    EXPECT_LT(GetTickCount64() - start, 2500u);
    for (UCHAR r : results) EXPECT_EQ(r, 8);
}
