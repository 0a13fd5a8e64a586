#pragma once
// A WHOIS server on 127.0.0.1 for the tests: it answers each connection
// with the pieces it was given and records the request lines.

#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/ServiceSlot.h"
#include "tools/cmd/WhoisWorker.h"

namespace TESTS {

class WhoisServer {
public:
    // `pieces` are sent one by one with a pause between them; `close` false
    // keeps the connection open after the last piece.
    WhoisServer(std::vector<std::string> pieces, bool close = true, DWORD pauseMs = 150)
        : _pieces(std::move(pieces)), _close(close), _pause(pauseMs) {
        WSADATA data{};
        WSAStartup(MAKEWORD(2, 2), &data);
        _listen = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(_listen, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        int size = sizeof(address);
        getsockname(_listen, reinterpret_cast<sockaddr*>(&address), &size);
        _port = ntohs(address.sin_port);
        listen(_listen, 4);
        _thread = std::thread([this] { _serve(); });
    }
    ~WhoisServer() {
        _stop = true;
        closesocket(_listen);
        _thread.join();
        WSACleanup();
    }
    unsigned short Port() const { return _port; }
    std::vector<std::string> Requests() {
        std::lock_guard<std::mutex> lock(_mutex);
        return _requests;
    }

    // A port on 127.0.0.1 that nobody listens on.
    static unsigned short ClosedPort() {
        SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        int size = sizeof(address);
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &size);
        closesocket(s);
        return ntohs(address.sin_port);
    }

private:
    void _serve() {
        while (!_stop) {
            SOCKET client = accept(_listen, nullptr, nullptr);
            if (client == INVALID_SOCKET) return;
            std::string request;
            char c = 0;
            while (request.find("\r\n") == std::string::npos && recv(client, &c, 1, 0) == 1) request += c;
            {
                std::lock_guard<std::mutex> lock(_mutex);
                _requests.push_back(request);
            }
            for (size_t i = 0; i < _pieces.size(); ++i) {
                if (i) Sleep(_pause);
                send(client, _pieces[i].data(), static_cast<int>(_pieces[i].size()), 0);
            }
            if (!_close) {
                // Until the client goes away.
                while (!_stop && recv(client, &c, 1, 0) > 0) {
                }
            }
            shutdown(client, SD_BOTH);
            closesocket(client);
        }
    }

    std::vector<std::string> _pieces;
    bool _close;
    DWORD _pause;
    SOCKET _listen = INVALID_SOCKET;
    unsigned short _port = 0;
    std::atomic<bool> _stop{false};
    std::mutex _mutex;
    std::vector<std::string> _requests;
    std::thread _thread;
};

// Sends every query to 127.0.0.1 at the port, and notes the servers asked.
class LoopbackWhois : public CMD::WhoisEndpoint {
public:
    LoopbackWhois(unsigned short port, DWORD timeoutMs = 30000) : _port(port), _timeout(timeoutMs) {}
    std::wstring Host(const std::wstring& server) override {
        std::lock_guard<std::mutex> lock(_mutex);
        servers.push_back(server);
        return L"127.0.0.1";
    }
    unsigned short Port() override { return _port; }
    DWORD TimeoutMs() override { return _timeout; }
    std::vector<std::wstring> servers;

private:
    std::mutex _mutex;
    unsigned short _port;
    DWORD _timeout;
};

// Sends the queries to the endpoint while it lives.
using WhoisEndpointScope = SYSTEM::ScopedSlot<CMD::WhoisEndpointSlot>;

}  // namespace TESTS
