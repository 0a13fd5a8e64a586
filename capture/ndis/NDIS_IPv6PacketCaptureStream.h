#pragma once
// IPv6 capture through the NDIS capture filter: the start switches the
// capture configuration on (service, registry values, the filter's binding
// to the adapter) and runs a real-time trace session on a thread of its
// own, whose events are put together into link-layer frames; Receive
// takes the IPv6 frames one by one. ForceStop stops the session and undoes
// the configuration in the reverse order.

#include <windows.h>
#include <evntrace.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "capture/PacketCaptureStream.h"
#include "capture/ndis/EventTracing.h"
#include "capture/ndis/FrameAssembler.h"
#include "capture/ndis/NdisCaptureConfig.h"
#include "foundation/Synchronization.h"
#include "net/AdapterInfo.h"
#include "net/ConcurrentQueue.h"

namespace NDIS {
inline constexpr wchar_t kTraceStartFailed[] = L"トレースの開始に失敗しました。";
inline constexpr wchar_t kServiceName[] = L"ndiscap";
inline constexpr wchar_t kSessionPrefix[] = L"ipv6cap_";
// The longest a receive waits before it looks at the running flag again.
inline constexpr DWORD kReceiveStepMs = 1000;
// The frames that wait for the capture loop at most. The loop hands at most
// about 50 records a second to the window, so under sustained traffic the
// session delivers far more than it takes: frames beyond this many are
// dropped and counted, as a raw socket's full receive buffer drops them.
// 4096 full-size Ethernet frames are about 6 MB (37 MB of 9 KB jumbo
// frames) and hold a burst of a few seconds of a busy LAN.
inline constexpr size_t kFrameQueueLimit = 4096;
// A fresh session name: kSessionPrefix and 16 letters and digits.
std::wstring MakeSessionName();
}  // namespace NDIS

class NDIS_IPv6PacketCaptureStream : public PacketCaptureStream {
public:
    explicit NDIS_IPv6PacketCaptureStream(const IP::AdapterInfo& adapter);
    // Stops a running capture first.
    ~NDIS_IPv6PacketCaptureStream() override;

    // Waits (in steps of at most kReceiveStepMs) for an IPv6 frame and fills
    // the record from its packet; false when the stream is not running or
    // no frame came within the step.
    bool Receive(PacketRecord& record) override;
    // The service runs and both registry values are on.
    bool CheckState() override;
    // Switches the configuration on and starts the session; returns once
    // the session is open. A session that cannot be opened undoes
    // everything and throws kTraceStartFailed as a std::wstring.
    void Start() override;
    void Stop() override;
    void ForceStop() override;
    // The common columns and the IPv6 columns of one IPv6 packet.
    void OnPacket(PacketRecord& record, const BYTE* bytes, UINT32 count) override;

    const std::wstring& SessionName() const { return _sessionName; }
    UINT32 LinkHeaderOffset() const { return _linkHeaderOffset; }
    bool IsRunning() const { return _running.load() != 0; }
    // Frames begun and not finished (0 once the stream has stopped).
    size_t PendingFragments() const { return _assembler.Pending(); }
    // Frames waiting for Receive.
    size_t QueuedFrames() { return _frameQueue.Size(); }
    // Frames dropped since the start because the queue was full or memory
    // ran out; traced when the capture stops.
    size_t DroppedFrames() const { return _droppedFrames.load(); }

    // How long Start waits for the session to open or fail.
    DWORD sessionWaitMs = 10000;

private:
    enum SessionState { SessionPending, SessionOpen, SessionFailed };

    void _trace_thread();
    bool _do_trace();
    void _on_fragment(const NDIS::TraceFragment& fragment);
    void _set_session_state(SessionState state);
    SessionState _wait_session();
    void _drain_frames();

    CriticalSection _lock;
    std::atomic<LONG> _running{0};
    std::atomic<TRACEHANDLE> _traceHandle{0};
    std::thread _thread;
    std::atomic<bool> _threadEnded{true};
    IP::ConcurrentQueue<std::vector<BYTE>> _frameQueue{NDIS::kFrameQueueLimit};
    std::atomic<size_t> _droppedFrames{0};
    std::wstring _sessionName;
    UINT32 _linkHeaderOffset;
    NDIS::NdiscapConfig _binding;
    std::wstring _serviceName = NDIS::kServiceName;
    // Touched by the trace thread only while it runs; cleared by the start
    // before the thread and by the stop after it.
    NDIS::FrameAssembler _assembler;
    NDIS::FragmentSink _sink;
    SlimLock _sessionLock;
    SlimCondition _sessionChanged;
    SessionState _session = SessionPending;
};
