#include "capture/WSA_PacketCaptureStream.h"

#include <mstcpip.h>

#include <vector>

#include "capture/PacketDecoder.h"

namespace CAPTURE {

int PlatformReceive(SOCKET socket, char* buffer, ULONG size, DWORD& received) {
    WSABUF descriptor{size, buffer};
    DWORD flags = 0;
    received = 0;
    if (WSARecv(socket, &descriptor, 1, &received, &flags, nullptr, nullptr) == SOCKET_ERROR) return WSAGetLastError();
    return 0;
}

int PlatformBind(SOCKET socket, const sockaddr* address, int size) {
    return bind(socket, address, size) == SOCKET_ERROR ? WSAGetLastError() : 0;
}

}  // namespace CAPTURE

WSA_PacketCaptureStreamBase::SocketUse::SocketUse(WSA_PacketCaptureStreamBase& stream) : _stream(stream) {
    SlimGuard hold(_stream._lock);
    _socket = _stream._socket;
    _stream._inUse = _socket;
}

WSA_PacketCaptureStreamBase::SocketUse::~SocketUse() {
    SlimGuard hold(_stream._lock);
    _stream._inUse = INVALID_SOCKET;
    if (_stream._retired != INVALID_SOCKET) _close(std::exchange(_stream._retired, INVALID_SOCKET));
}

WSA_PacketCaptureStreamBase::~WSA_PacketCaptureStreamBase() {
    _close(_socket);
    _close(_retired);
}

void WSA_PacketCaptureStreamBase::_close(SOCKET socket) {
    if (socket == INVALID_SOCKET) return;
    shutdown(socket, SD_BOTH);
    closesocket(socket);
}

void WSA_PacketCaptureStreamBase::_drop(SOCKET socket) {
    if (socket == INVALID_SOCKET) return;
    if (socket == _inUse) {
        // Let a receive waiting on it end early where the platform allows.
        shutdown(socket, SD_BOTH);
        _retired = socket;
        return;
    }
    _close(socket);
}

void WSA_PacketCaptureStreamBase::ReplaceSocket(SOCKET socket) {
    SlimGuard hold(_lock);
    _drop(std::exchange(_socket, socket));
}

bool WSA_PacketCaptureStreamBase::HasSocket() {
    SlimGuard hold(_lock);
    return _socket != INVALID_SOCKET;
}

void WSA_PacketCaptureStreamBase::Stop() {
    SlimGuard hold(_lock);
    _drop(std::exchange(_socket, INVALID_SOCKET));
}

bool WSA_PacketCaptureStreamBase::Receive(PacketRecord& record) {
    _receiveError = 0;
    std::vector<char> buffer(CAPTURE::kReceiveBufferSize, 0);
    DWORD received = 0;
    int error = 0;
    {
        SocketUse use(*this);
        if (use.socket() == INVALID_SOCKET) return false;
        error = CAPTURE::ReceiveSlot::Current()(use.socket(), buffer.data(), CAPTURE::kReceiveBufferSize, received);
    }
    // A packet larger than the buffer arrives cut to the buffer's size.
    if (error == WSAEMSGSIZE) {
        received = CAPTURE::kReceiveBufferSize;
    } else if (error != 0) {
        if (error != WSAETIMEDOUT) _receiveError = error;
        return false;
    }
    if (received > CAPTURE::kReceiveBufferSize) received = CAPTURE::kReceiveBufferSize;
    OnPacket(record, reinterpret_cast<const BYTE*>(buffer.data()), received);
    return true;
}

void WSA_PacketCaptureStreamBase::OnPacket(PacketRecord& record, const BYTE* bytes, UINT32 count) {
    CAPTURE::DecodeCommon(record, {bytes, count});
}

SOCKET WSA_PacketCaptureStreamBase::OpenRawSocket(int family) {
    SOCKET s = WSASocketW(family, SOCK_RAW, IPPROTO_IP, nullptr, 0, WSA_FLAG_OVERLAPPED);
    if (s == INVALID_SOCKET) throw std::wstring(L"ソケットの初期化に失敗しました。");
    const DWORD on = 1;
    const DWORD timeout = 1000;
    if (setsockopt(s, IPPROTO_IP, IP_HDRINCL, reinterpret_cast<const char*>(&on), sizeof(on)) == SOCKET_ERROR ||
        setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof(timeout)) ==
            SOCKET_ERROR) {
        closesocket(s);
        throw std::wstring(L"ソケットの初期化に失敗しました。");
    }
    return s;
}

void WSA_PacketCaptureStreamBase::_start(int family, const std::wstring& address, ULONG scopeId) {
    ReplaceSocket(CAPTURE::RawSocketSlot::Current()(family));
    SocketUse use(*this);
    // A stop from another thread may already have taken the new socket away.
    if (use.socket() == INVALID_SOCKET) return;
    SOCKADDR_INET local{};
    int localSize = 0;
    void* target = nullptr;
    if (family == AF_INET) {
        local.Ipv4.sin_family = AF_INET;
        target = &local.Ipv4.sin_addr;
        localSize = sizeof(local.Ipv4);
    } else {
        local.Ipv6.sin6_family = AF_INET6;
        target = &local.Ipv6.sin6_addr;
        localSize = sizeof(local.Ipv6);
    }
    if (InetPtonW(family, address.c_str(), target) != 1) throw std::wstring(L"アドレスが不正です。");
    // A link-local address (fe80::/10) is only unique on its link: the bind
    // names the adapter's interface as its zone. With zone 0 the system may
    // refuse it.
    if (family == AF_INET6 && IN6_IS_ADDR_LINKLOCAL(&local.Ipv6.sin6_addr)) local.Ipv6.sin6_scope_id = scopeId;
    if (CAPTURE::BindSlot::Current()(use.socket(), reinterpret_cast<const sockaddr*>(&local), localSize) != 0)
        throw std::wstring(L"バインドに失敗しました。");
    DWORD on = RCVALL_ON;
    DWORD returned = 0;
    if (WSAIoctl(use.socket(), SIO_RCVALL, &on, sizeof(on), nullptr, 0, &returned, nullptr, nullptr) == SOCKET_ERROR)
        throw std::wstring(L"パケット受信設定に失敗しました。");
}

void WSA_IPv4PacketCaptureStream::Start() { _start(AF_INET, _address); }

void WSA_IPv4PacketCaptureStream::OnPacket(PacketRecord& record, const BYTE* bytes, UINT32 count) {
    WSA_PacketCaptureStreamBase::OnPacket(record, bytes, count);
    CAPTURE::DecodeIPv4Columns(record, {bytes, count});
}

void WSA_IPv6PacketCaptureStream::Start() { _start(AF_INET6, _address, _interfaceIndex); }

void WSA_IPv6PacketCaptureStream::OnPacket(PacketRecord& record, const BYTE* bytes, UINT32 count) {
    WSA_PacketCaptureStreamBase::OnPacket(record, bytes, count);
    CAPTURE::DecodeIPv6RawColumns(record);
}
