#include "capture/PacketCaptureStream.h"

#include "capture/WSA_PacketCaptureStream.h"
#include "capture/ndis/NDIS_IPv6PacketCaptureStream.h"
#include "foundation/Synchronization.h"

namespace {

// The shared stream and its references. The capture thread asks for it
// while the window thread may give one back: both go through the lock.
struct SharedStream {
    SlimLock lock;
    std::unique_ptr<PacketCaptureStream> stream;
    int references = 0;
};

SharedStream& Shared() {
    static SharedStream shared;
    return shared;
}

std::unique_ptr<PacketCaptureStream> MakeStream(int ipVersion, int captureMethod, const IP::AdapterInfo& adapter) {
    if (auto maker = PacketStreamMakerSlot::Current()) {
        if (auto made = maker(ipVersion, captureMethod, adapter)) return made;
    }
    if (ipVersion == 0) return std::make_unique<WSA_IPv4PacketCaptureStream>(adapter.addressText);
    if (captureMethod == 0)
        return std::make_unique<WSA_IPv6PacketCaptureStream>(adapter.addressText,
                                                             static_cast<ULONG>(adapter.ipv6InterfaceIndex));
    return std::make_unique<NDIS_IPv6PacketCaptureStream>(adapter);
}

}  // namespace

PacketCaptureStream* CreatePacketCaptureStream(int ipVersion, int captureMethod, const IP::AdapterInfo& adapter) {
    // A request without a stream is refused, even while another is shared.
    const bool known = (ipVersion == 0 && captureMethod == 0) || ipVersion == 1;
    if (!known) throw std::wstring(kStreamNotImplemented);
    SharedStream& shared = Shared();
    SlimGuard hold(shared.lock);
    if (!shared.stream) {
        shared.stream = MakeStream(ipVersion, captureMethod, adapter);
    }
    ++shared.references;
    return shared.stream.get();
}

void ReleasePacketCaptureStream() {
    std::unique_ptr<PacketCaptureStream> gone;
    {
        SharedStream& shared = Shared();
        SlimGuard hold(shared.lock);
        if (shared.references <= 0) return;
        if (--shared.references < 1) gone = std::move(shared.stream);
    }
    // Destroyed outside the lock: a stream's destructor may take its time.
}

int PacketCaptureStreamReferences() {
    SharedStream& shared = Shared();
    SlimGuard hold(shared.lock);
    return shared.references;
}
