#include "Ping.h"

#include <cstring>

#include "net/IPAddrConverter.h"

namespace IP {

namespace {

// The ICMPv6 service is looked up at run time: some systems do not export it.
using Icmp6CreateFileFn = HANDLE(WINAPI*)();
using Icmp6SendEcho2Fn = DWORD(WINAPI*)(HANDLE, HANDLE, FARPROC, PVOID, sockaddr_in6*, sockaddr_in6*, LPVOID, WORD,
                                        PIP_OPTION_INFORMATION, LPVOID, DWORD, DWORD);

template <typename Fn>
Fn Iphlpapi(const char* name) {
    HMODULE module = GetModuleHandleW(L"iphlpapi.dll");
    if (!module) module = LoadLibraryW(L"iphlpapi.dll");
    return module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

// The ICMPv6 echo reply record, which the toolchain's headers lack.
#pragma pack(push, 1)
struct Ipv6AddressEx {
    USHORT sin6_port;
    ULONG sin6_flowinfo;
    USHORT sin6_addr[8];
    ULONG sin6_scope_id;
};
#pragma pack(pop)
struct Icmpv6EchoReply {
    Ipv6AddressEx Address;
    ULONG Status;
    unsigned int RoundTripTime;
};
static_assert(sizeof(Icmpv6EchoReply) == 36, "the ICMPv6 reply record is 36 bytes");

}  // namespace

const std::map<ULONG, int>& PingStatusTable() {
    static const std::map<ULONG, int> table = {
        {IP_SUCCESS, PING_REPLY},
        {IP_REQ_TIMED_OUT, PING_TIMEOUT},
        {IP_TTL_EXPIRED_TRANSIT, PING_TTL_EXPIRED},
        {IP_TTL_EXPIRED_REASSEM, PING_TTL_EXPIRED},
        {IP_DEST_NET_UNREACHABLE, PING_NET_UNREACHABLE},
        {IP_DEST_HOST_UNREACHABLE, PING_HOST_UNREACHABLE},
        {IP_DEST_PROT_UNREACHABLE, PING_PROTOCOL_UNREACHABLE},
        {IP_DEST_PORT_UNREACHABLE, PING_PORT_UNREACHABLE},
    };
    return table;
}

int PingCodeOfStatus(ULONG status) {
    const auto& table = PingStatusTable();
    auto it = table.find(status);
    return it == table.end() ? PING_ERROR : it->second;
}

int Ping::Execute() {
    WSADATA wsa;
    if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return PING_ERROR;
    char payload[] = "ICMP SEND DATA";
    IP_OPTION_INFORMATION options{};
    options.Ttl = ttl;
    int code;
    replyCount = SendEcho(payload, 14, &options, timeout);
    if (replyCount != 0) {
        code = PingCodeOfStatus(GetStatus());
    } else {
        lastError = GetLastError();
        code = lastError == IP_REQ_TIMED_OUT ? PING_TIMEOUT : PING_ERROR;
    }
    WSACleanup();
    return code;
}

IPv4Ping::IPv4Ping(DWORD timeout, UCHAR ttl, ULONG destination)
    : Ping(timeout, ttl), _handle(IcmpCreateFile()), _destination(destination) {}

IPv4Ping::IPv4Ping(DWORD timeout, UCHAR ttl, const std::wstring& destination) : Ping(timeout, ttl) {
    SOCKADDR_INET sa;
    if (TextToSockaddr(AF_INET, sa, destination)) _destination = sa.Ipv4.sin_addr.S_un.S_addr;
    _handle = IcmpCreateFile();
}

IPv4Ping::~IPv4Ping() {
    if (_handle != INVALID_HANDLE_VALUE) IcmpCloseHandle(_handle);
}

DWORD IPv4Ping::ReplySize(WORD size) { return static_cast<DWORD>(sizeof(ICMP_ECHO_REPLY)) + size + 8; }

ULONG IPv4Ping::GetStatus() {
    if (_reply.size() < sizeof(ICMP_ECHO_REPLY)) return IP_GENERAL_FAILURE;
    return reinterpret_cast<const ICMP_ECHO_REPLY*>(_reply.data())->Status;
}

DWORD IPv4Ping::SendEcho(void* data, WORD size, IP_OPTION_INFORMATION* options, DWORD wait) {
    _reply.assign(ReplySize(size), 0);
    if (_handle == INVALID_HANDLE_VALUE || _destination == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return IcmpSendEcho(_handle, _destination, data, size, options, _reply.data(), static_cast<DWORD>(_reply.size()),
                        wait);
}

UCHAR IPv4Ping::GetTtl() {
    if (_reply.size() < sizeof(ICMP_ECHO_REPLY)) return 0;
    return reinterpret_cast<const ICMP_ECHO_REPLY*>(_reply.data())->Options.Ttl;
}

std::wstring IPv4Ping::GetReplyAddress() {
    if (_reply.size() < sizeof(ICMP_ECHO_REPLY)) return std::wstring();
    return IPv4ToText(reinterpret_cast<const ICMP_ECHO_REPLY*>(_reply.data())->Address);
}

IPv6Ping::IPv6Ping(DWORD timeout, UCHAR ttl, const std::wstring& source, const std::wstring& destination)
    : Ping(timeout, ttl) {
    SOCKADDR_INET src, dst;
    if (TextToSockaddr(AF_INET6, src, source) && TextToSockaddr(AF_INET6, dst, destination)) {
        _source.sin6_family = AF_INET6;
        _source.sin6_addr = src.Ipv6.sin6_addr;
        _destination.sin6_family = AF_INET6;
        _destination.sin6_addr = dst.Ipv6.sin6_addr;
        _valid = true;
    }
    if (auto create = Iphlpapi<Icmp6CreateFileFn>("Icmp6CreateFile")) _handle = create();
}

IPv6Ping::IPv6Ping(DWORD timeout, UCHAR ttl, const sockaddr_in6& source, const sockaddr_in6& destination)
    : Ping(timeout, ttl), _source(source), _destination(destination), _valid(true) {
    if (auto create = Iphlpapi<Icmp6CreateFileFn>("Icmp6CreateFile")) _handle = create();
}

IPv6Ping::~IPv6Ping() {
    if (_handle != INVALID_HANDLE_VALUE && _handle != nullptr) IcmpCloseHandle(_handle);
}

DWORD IPv6Ping::ReplySize(WORD size) { return static_cast<DWORD>(sizeof(Icmpv6EchoReply)) + size + 8; }

ULONG IPv6Ping::GetStatus() {
    if (_reply.size() < sizeof(Icmpv6EchoReply)) return IP_GENERAL_FAILURE;
    return reinterpret_cast<const Icmpv6EchoReply*>(_reply.data())->Status;
}

DWORD IPv6Ping::SendEcho(void* data, WORD size, IP_OPTION_INFORMATION* options, DWORD wait) {
    _reply.assign(ReplySize(size), 0);
    static const auto send = Iphlpapi<Icmp6SendEcho2Fn>("Icmp6SendEcho2");
    if (!send || _handle == INVALID_HANDLE_VALUE || _handle == nullptr || !_valid) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return 0;
    }
    return send(_handle, nullptr, nullptr, nullptr, &_source, &_destination, data, size, options, _reply.data(),
                static_cast<DWORD>(_reply.size()), wait);
}

}  // namespace IP
