#pragma once
// An HTTP server on 127.0.0.1 for the tests: each request path has a raw
// response (status line, headers and body as given, sent as is), and the
// connection is closed after it. Unknown paths get a 404.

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
        _responses[path] = response;
        _delays[path] = delayMs;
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
            std::string response;
            DWORD delay = 0;
            {
                std::lock_guard<std::mutex> lock(_mutex);
                _requests.push_back(request);
                if (_delays.count(path)) delay = _delays[path];
                auto it = _responses.find(path);
                response = it != _responses.end()
                               ? it->second
                               : "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found";
            }
            if (delay) Sleep(delay);
            size_t sent = 0;
            while (sent < response.size()) {
                const int n = send(client, response.data() + sent, static_cast<int>(response.size() - sent), 0);
                if (n <= 0) break;
                sent += static_cast<size_t>(n);
            }
            shutdown(client, SD_SEND);
            // Until the client has read everything and gone.
            while (recv(client, &c, 1, 0) > 0) {
            }
            closesocket(client);
        }
    }

    SOCKET _listen = INVALID_SOCKET;
    unsigned short _port = 0;
    std::atomic<bool> _stop{false};
    std::mutex _mutex;
    std::map<std::string, std::string> _responses;
    std::map<std::string, DWORD> _delays;
    std::vector<std::string> _requests;
    std::thread _thread;
};

}  // namespace TESTS
