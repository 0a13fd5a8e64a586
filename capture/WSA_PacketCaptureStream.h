#pragma once
// Raw-socket capture: a raw socket bound to one local address in
// receive-all mode. The base holds the socket and fills the columns every
// stream shares; the IPv4 and IPv6 streams open and bind the socket of
// their family and fill their own columns.

#include <winsock2.h>
#include <ws2tcpip.h>

#include <string>

#include "capture/PacketCaptureStream.h"
#include "foundation/ServiceSlot.h"
#include "foundation/Synchronization.h"

namespace CAPTURE {

// One receive into `buffer` of `size` bytes: 0 with the byte count in
// `received`, or the socket error code. The platform's is one WSARecv.
int PlatformReceive(SOCKET socket, char* buffer, ULONG size, DWORD& received);
struct ReceiveSeam;
using ReceiveSlot = SYSTEM::Slot<
    SYSTEM::FunctionSeam<ReceiveSeam, int(SOCKET socket, char* buffer, ULONG size, DWORD& received), &PlatformReceive>>;

// One bind of the socket to a local address: 0, or the socket error code.
// The platform's is one bind.
int PlatformBind(SOCKET socket, const sockaddr* address, int size);
struct BindSeam;
using BindSlot =
    SYSTEM::Slot<SYSTEM::FunctionSeam<BindSeam, int(SOCKET socket, const sockaddr* address, int size), &PlatformBind>>;

// The bytes one receive reads at most.
inline constexpr ULONG kReceiveBufferSize = 1024;

}  // namespace CAPTURE

class WSA_PacketCaptureStreamBase : public PacketCaptureStream {
public:
    ~WSA_PacketCaptureStreamBase() override;

    // One receive of at most 1024 bytes, waiting at most 1000 ms. A packet
    // larger than the buffer counts as a packet cut to 1024 bytes.
    bool Receive(PacketRecord& record) override;
    // The socket error of the last receive; the time-out is none.
    int ReceiveError() const override { return _receiveError; }
    // Shuts the socket down; it is closed at once, or, while a receive or
    // a start on another thread still uses it, as soon as that returns.
    void Stop() override;
    // The length, time and dump columns.
    void OnPacket(PacketRecord& record, const BYTE* bytes, UINT32 count) override;

    // A raw socket of the family that includes the IP header and gives up a
    // receive after 1000 ms; throws "ソケットの初期化に失敗しました。".
    static SOCKET OpenRawSocket(int family);
    // Puts an open socket in place of the stream's own (which is dropped).
    void ReplaceSocket(SOCKET socket);
    bool HasSocket();

protected:
    // Marks the socket as in use by this thread for the object's life, so
    // that a stop from another thread leaves it open until then.
    class SocketUse {
    public:
        explicit SocketUse(WSA_PacketCaptureStreamBase& stream);
        ~SocketUse();
        SocketUse(const SocketUse&) = delete;
        SocketUse& operator=(const SocketUse&) = delete;
        SOCKET socket() const { return _socket; }

    private:
        WSA_PacketCaptureStreamBase& _stream;
        SOCKET _socket;
    };

    // Opens a socket of the family, binds it to `address` with port 0 (an
    // IPv6 link-local address in the zone `scopeId`) and turns receive-all
    // on; throws the text of the step that fails.
    void _start(int family, const std::wstring& address, ULONG scopeId = 0);

private:
    // Drops a socket that is no longer the stream's: closed now, or by the
    // user that still holds it. Called with the lock held.
    void _drop(SOCKET socket);
    static void _close(SOCKET socket);

    SlimLock _lock;
    SOCKET _socket = INVALID_SOCKET;
    SOCKET _inUse = INVALID_SOCKET;    // the socket a receive or start works with
    SOCKET _retired = INVALID_SOCKET;  // dropped while in use; closed when the use ends
    int _receiveError = 0;             // the receiving thread's only
};

class WSA_IPv4PacketCaptureStream : public WSA_PacketCaptureStreamBase {
public:
    explicit WSA_IPv4PacketCaptureStream(const std::wstring& adapterAddress) : _address(adapterAddress) {}
    void Start() override;
    void OnPacket(PacketRecord& record, const BYTE* bytes, UINT32 count) override;
    const std::wstring& Address() const { return _address; }

private:
    std::wstring _address;
};

class WSA_IPv6PacketCaptureStream : public WSA_PacketCaptureStreamBase {
public:
    // The address without a zone suffix ("%" and what follows), and the
    // adapter's interface index: the zone a link-local address (fe80::/10)
    // is bound in, without which the system may refuse the bind.
    explicit WSA_IPv6PacketCaptureStream(const std::wstring& adapterAddress, ULONG interfaceIndex = 0)
        : _address(adapterAddress.substr(0, adapterAddress.find(L'%'))), _interfaceIndex(interfaceIndex) {}
    void Start() override;
    void OnPacket(PacketRecord& record, const BYTE* bytes, UINT32 count) override;
    const std::wstring& Address() const { return _address; }

private:
    std::wstring _address;
    ULONG _interfaceIndex;
};

namespace CAPTURE {

// The socket a raw-socket stream's start opens.
struct RawSocketSeam;
using RawSocketSlot =
    SYSTEM::Slot<SYSTEM::FunctionSeam<RawSocketSeam, SOCKET(int family), &WSA_PacketCaptureStreamBase::OpenRawSocket>>;

}  // namespace CAPTURE
