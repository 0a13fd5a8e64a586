#pragma once
// An HTTP server on 127.0.0.1 for the tests: each request path has a raw
// response (status line, headers and body as given, sent as is), and the
// connection is closed after it. Unknown paths get a 404. A response may
// also go out slowly: its head at once and then one byte at a time, or the
// server may hold the connection after it without sending more. Either ends
// when the client goes, when the server is destroyed, or after its bounds.

#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace TESTS {

class HttpTestServer {
public:
    HttpTestServer() {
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
        listen(_listen, 8);
        _thread = std::thread([this] { _serve(); });
    }
    ~HttpTestServer() {
        _stop = true;
        closesocket(_listen);
        _thread.join();
        WSACleanup();
    }
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    // The raw response to a GET of `path` ("/oui.csv"), sent after a pause
    // of `delayMs`.
    void Set(const std::string& path, const std::string& response, DWORD delayMs = 0) {
        std::lock_guard<std::mutex> lock(_mutex);
        _replies[path] = Reply{response, delayMs};
    }
    // `head` at once, then `bytes` bytes of "x", one every `intervalMs`.
    void Trickle(const std::string& path, const std::string& head, size_t bytes, DWORD intervalMs = 1000) {
        std::lock_guard<std::mutex> lock(_mutex);
        _replies[path] = Reply{head, 0, bytes, intervalMs};
    }
    // `response` (may be empty: no answer at all), then nothing more for
    // `holdMs` while the connection stays open.
    void Hold(const std::string& path, const std::string& response, DWORD holdMs) {
        std::lock_guard<std::mutex> lock(_mutex);
        _replies[path] = Reply{response, 0, 0, 0, holdMs};
    }
    // A 200 response with a Content-Length.
    static std::string Ok(const std::string& body) {
        return "HTTP/1.1 200 OK\r\nContent-Type: text/csv\r\nContent-Length: " + std::to_string(body.size()) +
               "\r\nConnection: close\r\n\r\n" + body;
    }
    std::wstring Url(const std::string& path) const {
        return L"http://127.0.0.1:" + std::to_wstring(_port) + std::wstring(path.begin(), path.end());
    }
    unsigned short Port() const { return _port; }
    // The request heads received so far.
    std::vector<std::string> Requests() {
        std::lock_guard<std::mutex> lock(_mutex);
        return _requests;
    }

private:
    void _serve() {
        while (!_stop) {
            SOCKET client = accept(_listen, nullptr, nullptr);
            if (client == INVALID_SOCKET) return;
            DWORD timeout = 5000;
            setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof(timeout));
            std::string request;
            char c = 0;
            while (request.find("\r\n\r\n") == std::string::npos && recv(client, &c, 1, 0) == 1) request += c;
            std::string path;
            const size_t first = request.find(' ');
            if (first != std::string::npos) path = request.substr(first + 1, request.find(' ', first + 1) - first - 1);
            Reply reply{"HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found"};
            {
                std::lock_guard<std::mutex> lock(_mutex);
                _requests.push_back(request);
                auto it = _replies.find(path);
                if (it != _replies.end()) reply = it->second;
            }
            if (reply.delayMs) Sleep(reply.delayMs);
            bool open = _send(client, reply.response);
            for (size_t i = 0; open && i < reply.trickle; ++i)
                open = _wait(client, reply.intervalMs) && _send(client, "x");
            if (open && reply.holdMs) _wait(client, reply.holdMs);
            shutdown(client, SD_SEND);
            // Until the client has read everything and gone.
            while (recv(client, &c, 1, 0) > 0) {
            }
            closesocket(client);
        }
    }

    // False when the connection failed.
    static bool _send(SOCKET client, const std::string& bytes) {
        size_t sent = 0;
        while (sent < bytes.size()) {
            const int n = send(client, bytes.data() + sent, static_cast<int>(bytes.size() - sent), 0);
            if (n <= 0) return false;
            sent += static_cast<size_t>(n);
        }
        return true;
    }
    // Waits `ms` while the client stays and the server runs; false when
    // either has gone.
    bool _wait(SOCKET client, DWORD ms) {
        const ULONGLONG end = GetTickCount64() + ms;
        while (!_stop && GetTickCount64() < end) {
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(client, &readable);
            timeval step{0, 50000};
            // The client sends nothing more: readable means it has gone.
            if (select(0, &readable, nullptr, nullptr, &step) != 0) return false;
        }
        return !_stop;
    }

    struct Reply {
        std::string response;
        DWORD delayMs = 0;
        size_t trickle = 0;  // bytes sent one at a time after the response
        DWORD intervalMs = 0;
        DWORD holdMs = 0;  // the connection held open after the rest
    };

    SOCKET _listen = INVALID_SOCKET;
    unsigned short _port = 0;
    std::atomic<bool> _stop{false};
    std::mutex _mutex;
    std::map<std::string, Reply> _replies;
    std::vector<std::string> _requests;
    std::thread _thread;
};

}  // namespace TESTS
