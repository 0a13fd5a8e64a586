#pragma once
// A raw ICMP socket that sends nothing: it records every echo request and
// answers the addresses the test chose, so a sweep over any range runs
// without traffic.

#include <winsock2.h>
#include <ws2tcpip.h>
#include <optional>

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "foundation/ServiceSlot.h"
#include "net/IcmpEcho.h"

namespace TESTS {

struct FakeEchoNetwork {
    struct Request {
        std::string destination;
        USHORT identifier;
        ULONGLONG tick;
    };
    std::mutex lock;
    std::vector<Request> requests;
    // Addresses that answer with an echo reply; every other one is silent.
    std::set<std::string> answering;
    // Addresses whose first request goes unanswered (then they answer).
    std::map<std::string, int> dropFirst;
    bool answerAll = false;
    // Replies are held back until this many requests have been sent (or a
    // second has passed), so that their senders wake together.
    size_t holdUntil = 0;
    ULONGLONG firstHeld = 0;
    std::deque<std::string> replies;
    int hopLimit = -1;

    std::vector<std::string> Destinations() {
        std::lock_guard<std::mutex> guard(lock);
        std::vector<std::string> out;
        for (const auto& r : requests) out.push_back(r.destination);
        return out;
    }
    std::vector<ULONGLONG> SendTicks() {
        std::lock_guard<std::mutex> guard(lock);
        std::vector<ULONGLONG> out;
        for (const auto& r : requests) out.push_back(r.tick);
        return out;
    }
    // How far the requests ran ahead of one per interval: the most sent in
    // any stretch of the run less the stretch's length over the interval
    // (1 for requests exactly one interval apart). `worst`, when given, gets
    // that stretch's requests and milliseconds.
    double MostAheadOfPace(DWORD intervalMs, std::pair<size_t, ULONGLONG>* worst = nullptr) {
        std::vector<ULONGLONG> ticks = SendTicks();
        std::sort(ticks.begin(), ticks.end());
        double most = 0;
        for (size_t i = 0; i < ticks.size(); ++i)
            for (size_t j = i; j < ticks.size(); ++j) {
                const double ahead = double(j - i + 1) - double(ticks[j] - ticks[i]) / intervalMs;
                if (ahead <= most) continue;
                most = ahead;
                if (worst) *worst = {j - i + 1, ticks[j] - ticks[i]};
            }
        return most;
    }
    std::set<USHORT> Identifiers() {
        std::lock_guard<std::mutex> guard(lock);
        std::set<USHORT> out;
        for (const auto& r : requests) out.insert(r.identifier);
        return out;
    }
};

class FakeEchoSocket : public IP::IcmpRawSocket {
public:
    FakeEchoSocket(std::shared_ptr<FakeEchoNetwork> network, int family) : _net(std::move(network)), _family(family) {}
    bool Send(const sockaddr* to, int, const char* data, int length) override {
        char text[64] = {};
        if (_family == AF_INET)
            inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(to)->sin_addr, text, sizeof(text));
        else
            inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(to)->sin6_addr, text, sizeof(text));
        USHORT id = 0;
        std::memcpy(&id, data + 4, 2);
        std::lock_guard<std::mutex> guard(_net->lock);
        _net->requests.push_back({text, id, GetTickCount64()});
        auto drop = _net->dropFirst.find(text);
        if (drop != _net->dropFirst.end() && drop->second > 0) {
            --drop->second;
            return true;
        }
        if (!_net->answerAll && !_net->answering.count(text)) return true;
        // The reply: the request turned into an echo reply, for IPv4 after a
        // 20-byte IPv4 header.
        std::string message(data, length);
        if (_family == AF_INET6) {
            message[0] = static_cast<char>(129);
            _net->replies.push_back(message);
            return true;
        }
        std::string packet(20, '\0');
        packet[0] = 0x45;
        packet[9] = IPPROTO_ICMP;
        std::memcpy(&packet[12], &reinterpret_cast<const sockaddr_in*>(to)->sin_addr, 4);
        message[0] = 0;
        _net->replies.push_back(packet + message);
        return true;
    }
    bool WaitReadable(DWORD timeoutMs) override {
        const ULONGLONG end = GetTickCount64() + timeoutMs;
        do {
            {
                std::lock_guard<std::mutex> guard(_net->lock);
                if (!_net->replies.empty()) {
                    if (!_net->firstHeld) _net->firstHeld = GetTickCount64();
                    if (_net->requests.size() >= _net->holdUntil || GetTickCount64() - _net->firstHeld > 1000)
                        return true;
                }
            }
            Sleep(2);
        } while (GetTickCount64() < end);
        return false;
    }
    int Receive(char* data, int length) override {
        std::lock_guard<std::mutex> guard(_net->lock);
        if (_net->replies.empty()) return -1;
        if (_net->requests.size() < _net->holdUntil && GetTickCount64() - _net->firstHeld <= 1000) return -1;
        std::string packet = _net->replies.front();
        _net->replies.pop_front();
        const int n = std::min<int>(static_cast<int>(packet.size()), length);
        std::memcpy(data, packet.data(), n);
        return n;
    }
    bool SetHopLimit(int hops) override {
        std::lock_guard<std::mutex> guard(_net->lock);
        _net->hopLimit = hops;
        return true;
    }

private:
    std::shared_ptr<FakeEchoNetwork> _net;
    int _family;
};

// Engines made while it lives use the fake socket.
class ScopedFakeEcho {
public:
    ScopedFakeEcho() : network(std::make_shared<FakeEchoNetwork>()) {
        auto net = network;
        _slot.emplace([net](int family) -> std::unique_ptr<IP::IcmpRawSocket> {
            return std::make_unique<FakeEchoSocket>(net, family);
        });
    }
    ScopedFakeEcho(const ScopedFakeEcho&) = delete;
    ScopedFakeEcho& operator=(const ScopedFakeEcho&) = delete;

    std::shared_ptr<FakeEchoNetwork> network;

private:
    // Last, so that it goes first.
    std::optional<SYSTEM::ScopedSlot<IP::IcmpSocketSlot>> _slot;
};

}  // namespace TESTS
