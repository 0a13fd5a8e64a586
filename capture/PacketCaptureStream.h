#pragma once
// A source of captured packets, and the one stream the program shares.
//
// The capture loop asks CreatePacketCaptureStream for the stream of its IP
// version and method, starts it, pulls one packet at a time into a
// PacketRecord and stops it; ReleasePacketCaptureStream gives the reference
// back. The program holds at most one stream at a time, counted by
// references; a call while one exists returns that one, whatever its kind.

#include <functional>
#include <memory>
#include <string>

#include "capture/PacketRecord.h"
#include "foundation/ServiceSlot.h"
#include "net/AdapterInfo.h"

class PacketCaptureStream {
public:
    PacketCaptureStream() = default;
    virtual ~PacketCaptureStream() = default;
    PacketCaptureStream(const PacketCaptureStream&) = delete;
    PacketCaptureStream& operator=(const PacketCaptureStream&) = delete;

    // Waits for one packet and fills the record; false when the stream is
    // not running, the receive failed or the wait ended without a packet
    // (the record is then left alone).
    virtual bool Receive(PacketRecord& record) = 0;
    // Why the last Receive returned false at once: the system's error code
    // of a receive that failed without waiting, 0 when it returned a packet,
    // its wait ended without one or the stream is not running.
    virtual int ReceiveError() const { return 0; }
    // True while the capture configuration the stream depends on holds.
    virtual bool CheckState() { return true; }
    // The stream's message text.
    virtual const std::wstring& GetName() const { return message; }
    // Prepares and starts capturing; a failure is thrown as a std::wstring.
    virtual void Start() = 0;
    // Ends capturing; a stream that is not running is left alone.
    virtual void Stop() = 0;
    // Ends capturing and undoes what the stream changed in the system.
    virtual void ForceStop() { Stop(); }
    // Fills the record from the bytes of one packet.
    virtual void OnPacket(PacketRecord& record, const BYTE* bytes, UINT32 count) = 0;

protected:
    std::wstring message;
};

// The text thrown for an IP version and method without a stream.
inline constexpr wchar_t kStreamNotImplemented[] = L"本機能は未実装です。";

// The shared stream (one more reference), made when there is none: IP
// version 0 with method 0 an IPv4 raw socket, version 1 with method 0 an
// IPv6 raw socket, version 1 with another method the NDIS capture filter.
// Other requests throw kStreamNotImplemented as a std::wstring and change
// nothing.
PacketCaptureStream* CreatePacketCaptureStream(int ipVersion, int captureMethod, const IP::AdapterInfo& adapter);
// One reference back; the stream is destroyed when none is left. Nothing
// happens without a reference.
void ReleasePacketCaptureStream();
// References held now (for checks).
int PacketCaptureStreamReferences();

// Where a new stream comes from when the factory makes one: empty (the
// platform's streams) unless a test puts in a maker, which may return null
// for a request it does not serve (the platform's stream is made then).
struct PacketStreamMakerSeam;
using PacketStreamMakerSlot = SYSTEM::Slot<SYSTEM::HookSeam<
    PacketStreamMakerSeam,
    std::unique_ptr<PacketCaptureStream>(int ipVersion, int captureMethod, const IP::AdapterInfo& adapter)>>;
