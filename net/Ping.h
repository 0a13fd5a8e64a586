#pragma once
// One ICMP echo through the system's ICMP service, with a small result code.
//
// Result codes of Execute: 0 reply, 1 timed out, 2 other error, 3 TTL
// expired, 4 network unreachable, 5 host unreachable, 6 protocol
// unreachable, 7 port unreachable.

#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <icmpapi.h>

#include <map>
#include <string>
#include <vector>

namespace IP {

enum PingResult : int {
    PING_REPLY = 0,
    PING_TIMEOUT = 1,
    PING_ERROR = 2,
    PING_TTL_EXPIRED = 3,
    PING_NET_UNREACHABLE = 4,
    PING_HOST_UNREACHABLE = 5,
    PING_PROTOCOL_UNREACHABLE = 6,
    PING_PORT_UNREACHABLE = 7,
};

// IP status (IP_SUCCESS, IP_REQ_TIMED_OUT, ...) to result code.
const std::map<ULONG, int>& PingStatusTable();
// The code of one status; 2 for a status the table lacks.
int PingCodeOfStatus(ULONG status);

class Ping {
public:
    Ping(DWORD timeout, UCHAR ttl) : timeout(timeout), ttl(ttl) {}
    virtual ~Ping() = default;
    Ping(const Ping&) = delete;
    Ping& operator=(const Ping&) = delete;

    virtual ULONG GetStatus() = 0;
    virtual DWORD SendEcho(void* data, WORD size, IP_OPTION_INFORMATION* options, DWORD timeout) = 0;
    virtual const BYTE* GetReply() = 0;
    virtual UCHAR GetTtl() = 0;

    // Sends one echo and answers the result code; never throws.
    int Execute();

    DWORD timeout;
    UCHAR ttl;
    DWORD replyCount = 0;
    DWORD lastError = 0;
};

class IPv4Ping : public Ping {
public:
    // destination: network byte order. The handle is made here.
    IPv4Ping(DWORD timeout, UCHAR ttl, ULONG destination);
    // From an address text; IsReady() is false when it is not a non-zero
    // IPv4 address or the ICMP service does not open.
    IPv4Ping(DWORD timeout, UCHAR ttl, const std::wstring& destination);
    ~IPv4Ping() override;

    bool IsReady() const { return _handle != INVALID_HANDLE_VALUE && _destination != 0; }
    ULONG GetStatus() override;
    DWORD SendEcho(void* data, WORD size, IP_OPTION_INFORMATION* options, DWORD timeout) override;
    const BYTE* GetReply() override { return _reply.data(); }
    UCHAR GetTtl() override;
    // The address that answered (the router for a TTL expiry), as text.
    std::wstring GetReplyAddress();

    // Bytes of the reply buffer for a request of `size` bytes: the reply
    // record, the data and the 8 bytes of an ICMP error the service needs.
    static DWORD ReplySize(WORD size);

private:
    HANDLE _handle = INVALID_HANDLE_VALUE;
    ULONG _destination = 0;
    std::vector<BYTE> _reply;
};

class IPv6Ping : public Ping {
public:
    IPv6Ping(DWORD timeout, UCHAR ttl, const std::wstring& source, const std::wstring& destination);
    // From parsed addresses; the unspecified source (::) lets the system
    // choose one.
    IPv6Ping(DWORD timeout, UCHAR ttl, const sockaddr_in6& source, const sockaddr_in6& destination);
    ~IPv6Ping() override;

    bool IsReady() const { return _handle != INVALID_HANDLE_VALUE && _valid; }
    ULONG GetStatus() override;
    DWORD SendEcho(void* data, WORD size, IP_OPTION_INFORMATION* options, DWORD timeout) override;
    const BYTE* GetReply() override { return _reply.data(); }
    // IPv6 replies carry no TTL.
    UCHAR GetTtl() override { return 0; }

    static DWORD ReplySize(WORD size);

private:
    HANDLE _handle = INVALID_HANDLE_VALUE;
    sockaddr_in6 _source{};
    sockaddr_in6 _destination{};
    bool _valid = false;
    std::vector<BYTE> _reply;
};

}  // namespace IP
