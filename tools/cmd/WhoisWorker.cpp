#include "tools/cmd/WhoisWorker.h"

#include <ws2tcpip.h>

#include <system_error>

#include "foundation/StringUtil.h"
#include "foundation/Trace.h"
#include "net/HostNameCheck.h"
#include "tools/cmd/Iso2022Jp.h"

namespace CMD {

namespace {

constexpr const wchar_t* kServerError = L"WHOIS検索サーバの設定に失敗しました。";

}  // namespace

std::wstring WhoisServerName(const std::wstring& name) {
    if (name.find(L'.') == std::wstring::npos || !IP::IsValidHostName(name)) return std::wstring();
    std::wstring label = name.substr(name.rfind(L'.') + 1);
    if (label.empty()) return std::wstring();  // a final "." leaves no label
    CharLowerBuffW(label.data(), static_cast<DWORD>(label.size()));
    return label + kWhoisAliasSuffix;
}

std::wstring NormalizeLineEnds(const std::wstring& text) {
    return STRING::ReplaceAll(STRING::ReplaceAll(text, L"\n", L"\r\n"), L"\r\r\n", L"\r\n");
}

std::wstring WhoisConnectErrorText(int code) {
    const wchar_t* reason = L"接続に失敗しました。";
    switch (code) {
    case WSAEACCES:
    case WSAECONNREFUSED: reason = L"アクセスを拒否されました。"; break;
    case WSAEADDRNOTAVAIL: reason = L"無効なネットワークアドレスです。"; break;
    case WSAENETUNREACH:
    case WSAEHOSTUNREACH: reason = L"ホストまでの経路が見つかりません。"; break;
    case WSAETIMEDOUT: reason = L"接続がタイムアウトしました。"; break;
    default: break;
    }
    return L"エラーコード : " + std::to_wstring(code) + L" \r\n" + reason;
}

}  // namespace CMD

namespace WORKER {

namespace {

// Closes the socket and ends Winsock on every way out of a query.
class SocketScope {
public:
    ~SocketScope() {
        if (socket != INVALID_SOCKET) {
            shutdown(socket, SD_BOTH);
            closesocket(socket);
        }
        if (started) WSACleanup();
    }
    SOCKET socket = INVALID_SOCKET;
    bool started = false;
};

// Waits until the socket is ready for the wanted use, the stop word is set
// or the time runs out. 1 ready, 0 time out, -1 stopped, -2 failed.
int WaitSocket(SOCKET s, bool forWrite, DWORD timeoutMs, const std::atomic<unsigned long>& stop) {
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    for (;;) {
        if (stop.load()) return -1;
        fd_set ready, failed;
        FD_ZERO(&ready);
        FD_ZERO(&failed);
        FD_SET(s, &ready);
        FD_SET(s, &failed);
        timeval slice{0, static_cast<long>(CMD::kWhoisSliceMs * 1000)};
        const int n = select(0, forWrite ? nullptr : &ready, forWrite ? &ready : nullptr, &failed, &slice);
        if (n == SOCKET_ERROR) return -2;
        if (n > 0) return FD_ISSET(s, &failed) && !FD_ISSET(s, &ready) ? -2 : 1;
        if (GetTickCount64() >= end) return 0;
    }
}

}  // namespace

WhoisWorker::WhoisWorker(std::wstring argument, HWND owner)
    : _argument(std::move(argument)), _owner(owner), _complete(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

WhoisWorker::~WhoisWorker() {
    Stop();
    if (_thread.joinable()) _thread.join();
}

void WhoisWorker::exec() {
    if (!_start()) return;
    try {
        if (const auto hook = ThreadStartSlot::Current(); hook && !hook())
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        _thread = std::thread([this] { Query(); });
    } catch (const std::system_error&) {
        // The system had no room for another thread.
        CV_TRACE(L"WORKER::WhoisWorker::exec", L"スレッド生成失敗 " + _argument);
        _finish(SYSTEM::SystemErrorText(ERROR_NOT_ENOUGH_MEMORY) + L"\r\n", std::wstring());
    }
}

std::wstring WhoisWorker::GetOutput() {
    CSLock lock(_lock);
    return _output;
}

std::wstring WhoisWorker::ErrorText() const {
    CSLock lock(_lock);
    return _error;
}

bool WhoisWorker::WaitDone(DWORD milliseconds) {
    return WaitForSingleObject(_complete.get(), milliseconds) == WAIT_OBJECT_0;
}

void WhoisWorker::_finish(std::wstring output, std::wstring error) {
    {
        CSLock lock(_lock);
        _output = std::move(output);
        _error = _stopWord.load() ? std::wstring() : std::move(error);
    }
    SetEvent(_complete.get());
    SetDone();
}

void WhoisWorker::Query() {
    const size_t blank = _argument.find(L' ');
    const std::wstring name = blank == std::wstring::npos ? std::wstring() : _argument.substr(blank + 1);
    _server = CMD::WhoisServerName(name);
    if (_server.empty()) {
        _finish(std::wstring(), CMD::kServerError);
        return;
    }
    if (_stopWord.load()) {
        _finish(std::wstring(), std::wstring());
        return;
    }
    SocketScope scope;
    WSADATA data{};
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) {
        _finish(std::wstring(), std::wstring());
        return;
    }
    scope.started = true;
    scope.socket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (scope.socket == INVALID_SOCKET) {
        _finish(std::wstring(), L"ソケットの作成に失敗しました。");
        return;
    }
    auto endpoint = CMD::WhoisEndpointSlot::Current();
    const DWORD timeoutMs = endpoint->TimeoutMs();
    const std::string host = STRING::ToAnsi(endpoint->Host(_server));
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) {
        _finish(std::wstring(), L"指定したホストが見つかりません。");
        return;
    }
    sockaddr_in address = *reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    freeaddrinfo(found);
    address.sin_port = htons(endpoint->Port());
    if (_stopWord.load()) {
        _finish(std::wstring(), std::wstring());
        return;
    }

    // Connect without blocking, so that a stop ends the wait.
    u_long nonBlocking = 1;
    ioctlsocket(scope.socket, FIONBIO, &nonBlocking);
    int code = 0;
    if (connect(scope.socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == SOCKET_ERROR) {
        code = WSAGetLastError();
        if (code == WSAEWOULDBLOCK) {
            const int ready = WaitSocket(scope.socket, true, timeoutMs, _stopWord);
            if (ready == -1) {
                _finish(std::wstring(), std::wstring());
                return;
            }
            int error = 0;
            int size = sizeof(error);
            getsockopt(scope.socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size);
            code = ready == 0 ? WSAETIMEDOUT : error;
            if (ready == -2 && code == 0) code = WSAECONNREFUSED;
        }
    }
    if (code != 0) {
        _finish(std::wstring(), CMD::WhoisConnectErrorText(code));
        return;
    }

    std::string request = STRING::ToAnsi(name) + "\r\n";
    size_t sent = 0;
    while (sent < request.size()) {
        const int n = send(scope.socket, request.data() + sent, static_cast<int>(request.size() - sent), 0);
        if (n == SOCKET_ERROR) {
            if (WSAGetLastError() == WSAEWOULDBLOCK && WaitSocket(scope.socket, true, timeoutMs, _stopWord) == 1)
                continue;
            break;
        }
        sent += static_cast<size_t>(n);
    }

    std::string answer;
    std::wstring error;
    std::string chunk(65535, '\0');
    for (;;) {
        const int ready = WaitSocket(scope.socket, false, timeoutMs, _stopWord);
        if (ready == -1) break;
        if (ready == 0) {
            error = CMD::WhoisConnectErrorText(WSAETIMEDOUT);
            break;
        }
        const int n = recv(scope.socket, chunk.data(), static_cast<int>(chunk.size()), 0);
        if (n == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) continue;
        if (n <= 0) break;
        // A piece that does not fit ends the answer: it keeps whole pieces.
        if (answer.size() + static_cast<size_t>(n) > CMD::kMaxWhoisAnswer) break;
        answer.append(chunk.data(), static_cast<size_t>(n));
    }
    if (_stopWord.load()) {
        _finish(std::wstring(), std::wstring());
        return;
    }
    const size_t zero = answer.find('\0');
    if (zero != std::string::npos) answer.resize(zero);
    std::wstring text;
    if (_server == std::wstring(L"jp") + CMD::kWhoisAliasSuffix) {
        try {
            text = STRING::FromUtf8(answer);
        } catch (...) {
            text.clear();
        }
    } else {
        text = CMD::DecodeIso2022Jp(answer);
    }
    CV_TRACE(L"WORKER::WhoisWorker::Query", _server + L" " + std::to_wstring(answer.size()));
    _finish(CMD::NormalizeLineEnds(text), error);
}

}  // namespace WORKER
