#pragma once
// The echo logs of the ping sweep: every echo request the echo engine sends
// (echo_request.log) and every packet it receives (echo_reply.log), one
// tab-separated line each, flushed line by line. The files lie in the
// program folder, whatever the current directory is.

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdio>
#include <string>
#include <vector>

#include "foundation/CriticalSection.h"
#include "net/IcmpEcho.h"

namespace SEARCH {

class EchoLog {
public:
    EchoLog(std::wstring fileName, const std::vector<std::wstring>& columns);
    ~EchoLog();
    EchoLog(const EchoLog&) = delete;
    EchoLog& operator=(const EchoLog&) = delete;

    // Empties (or creates) the file and writes the header line. False when
    // the file cannot be opened.
    bool Open();
    void Close();
    bool IsOpen();
    // One line: the fields joined by tabs, CR LF, flushed.
    void WriteLine(const std::vector<std::wstring>& fields);

    std::wstring Path() const;
    const std::wstring& FileName() const { return _file_name; }
    const std::wstring& Header() const { return _header; }

    // The program's two logs.
    static EchoLog& Requests();
    static EchoLog& Replies();
    // The folder of the logs (default: the program folder); tests point it
    // elsewhere. An empty text restores the default.
    static void SetFolder(const std::wstring& folder);

private:
    std::wstring _file_name;
    std::wstring _header;
    FILE* _stream = nullptr;
    CriticalSection _lock;
};

// The fields of a request line and of a reply line.
std::vector<std::wstring> RequestLogFields(const sockaddr* destination, int length, const IP::ICMPMessage& message);
std::vector<std::wstring> ReplyLogFields(int family, const char* data, unsigned length);

// The writers of one line each.
void WriteRequestLog4(const sockaddr_in* destination, const IP::ICMPMessage* message);
void WriteRequestLog6(const sockaddr_in6* destination, const IP::ICMPMessage* message);
void WriteReplyLog4(const char* data, unsigned length);
void WriteReplyLog6(const char* data, unsigned length);

// The logs of one sweep as an observer of the echo engine: requests to
// echo_request.log, packets read to echo_reply.log, each when asked for.
template <int Family>
class EchoLogObserver : public IP::ICMPEcho<Family>::Observer {
public:
    using Sockaddr = typename IP::ICMPEcho<Family>::Sockaddr;
    EchoLogObserver(bool requests, bool replies) : _requests(requests), _replies(replies) {}

    void OnRequest(const Sockaddr& destination, const IP::ICMPMessage& message) override {
        if (!_requests) return;
        if constexpr (Family == AF_INET) WriteRequestLog4(&destination, &message);
        else WriteRequestLog6(&destination, &message);
    }
    void OnPacket(const char* data, unsigned length) override {
        if (!_replies) return;
        if constexpr (Family == AF_INET) WriteReplyLog4(data, length);
        else WriteReplyLog6(data, length);
    }

private:
    const bool _requests;
    const bool _replies;
};

}  // namespace SEARCH
