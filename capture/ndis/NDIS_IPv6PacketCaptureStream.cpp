#include "capture/ndis/NDIS_IPv6PacketCaptureStream.h"

#include <cstring>
#include <new>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "capture/PacketDecoder.h"
#include "capture/ndis/NdisFrameDecoder.h"
#include "capture/ndis/ServiceControl.h"
#include "foundation/Trace.h"

namespace NDIS {

namespace {

constexpr wchar_t kStartName[] = L"`anonymous-namespace'::NDIS_IPv6PacketCaptureStream::Start";
constexpr wchar_t kStopName[] = L"`anonymous-namespace'::NDIS_IPv6PacketCaptureStream::Stop";
constexpr wchar_t kForceStopName[] = L"`anonymous-namespace'::NDIS_IPv6PacketCaptureStream::ForceStop";
constexpr wchar_t kCheckStateName[] = L"`anonymous-namespace'::NDIS_IPv6PacketCaptureStream::CheckState";
constexpr wchar_t kDoTraceName[] = L"`anonymous-namespace'::NDIS_IPv6PacketCaptureStream::DoTrace";

constexpr wchar_t kAlphabet[] = L"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr size_t kNameLetters = 16;

constexpr ULONG kNameSpace = 4096;
constexpr UCHAR kInformationLevel = 4;

// The session's properties with room for its name behind them.
struct SessionProperties {
    EVENT_TRACE_PROPERTIES header;
    wchar_t name[kNameSpace / sizeof(wchar_t)];
};
static_assert(sizeof(EVENT_TRACE_PROPERTIES) == 120, "the properties block is 120 bytes");

// The block that starts the real-time session.
void FillStartProperties(SessionProperties& p) {
    std::memset(&p, 0, sizeof(p));
    p.header.Wnode.BufferSize = sizeof(p);
    p.header.Wnode.ClientContext = 2;  // system time stamps
    p.header.Wnode.Flags = WNODE_FLAG_TRACED_GUID;
    p.header.BufferSize = 128;
    p.header.MaximumBuffers = 128;
    p.header.MaximumFileSize = 250;
    p.header.LogFileMode = EVENT_TRACE_REAL_TIME_MODE;
    p.header.LoggerNameOffset = offsetof(SessionProperties, name);
}

// The block that stops a session: room for its name and a log file name.
struct StopProperties {
    EVENT_TRACE_PROPERTIES header;
    BYTE names[4096];
};

void FillStopProperties(StopProperties& p) {
    std::memset(&p, 0, sizeof(p));
    p.header.Wnode.BufferSize = sizeof(p);
    p.header.LoggerNameOffset = sizeof(EVENT_TRACE_PROPERTIES);
    p.header.LogFileNameOffset = sizeof(EVENT_TRACE_PROPERTIES) + 2048;
}

void StopSession(TRACEHANDLE handle, const wchar_t* name) {
    StopProperties p;
    FillStopProperties(p);
    EventTracingSlot::Current()->ControlTrace(handle, name, &p.header, EVENT_TRACE_CONTROL_STOP);
}

}  // namespace

std::wstring MakeSessionName() {
    // One generator for the program: every stream gets a name of its own,
    // whichever thread makes it.
    static SlimLock lock;
    static std::mt19937 random([] {
        std::random_device device;
        return device() ^ static_cast<unsigned>(GetTickCount64()) ^ GetCurrentProcessId();
    }());
    std::wstring name = kSessionPrefix;
    SlimGuard hold(lock);
    std::uniform_int_distribution<size_t> pick(0, 61);
    for (size_t i = 0; i < kNameLetters; ++i) name.push_back(kAlphabet[pick(random)]);
    return name;
}

}  // namespace NDIS

using namespace NDIS;

NDIS_IPv6PacketCaptureStream::NDIS_IPv6PacketCaptureStream(const IP::AdapterInfo& adapter)
    : _sessionName(MakeSessionName()),
      _linkHeaderOffset(NDIS::LinkHeaderOffset(adapter.ifType)),
      _binding(adapter.guid),
      _sink([this](const TraceFragment& fragment) { _on_fragment(fragment); }) {}

NDIS_IPv6PacketCaptureStream::~NDIS_IPv6PacketCaptureStream() {
    NDIS_IPv6PacketCaptureStream::Stop();
    // A session thread that ended by itself is still to be joined.
    if (_thread.joinable()) _thread.join();
}

void NDIS_IPv6PacketCaptureStream::_drain_frames() {
    std::vector<BYTE> frame;
    while (_frameQueue.TryPop(frame)) {
    }
}

void NDIS_IPv6PacketCaptureStream::Start() {
    auto services = ServiceControlSlot::Current();
    if (!services->IsRunning(_serviceName)) services->Start(_serviceName);
    if (!NdiscapParameters::GetCurrentValue()) NdiscapParameters::Edit(true);
    if (!NettraceParameters::GetCurrentValue()) NettraceParameters::Edit(true);
    _binding.Enable();

    CV_TRACE(kStartName, L"開始");
    {
        CSLock hold(_lock);
        if (_running.load() != 0) {
            CV_TRACE(kStartName, L"終了(既に実行中)");
            return;
        }
        if (_thread.joinable()) _thread.join();
        _drain_frames();
        _droppedFrames.store(0);
        _assembler.Clear();
        _set_session_state(SessionPending);
        _threadEnded.store(false);
        _running.exchange(1);
        try {
            _thread = std::thread(&NDIS_IPv6PacketCaptureStream::_trace_thread, this);
        } catch (...) {
            _threadEnded.store(true);
            _set_session_state(SessionFailed);
        }
        CV_TRACE(kStartName, L"終了");
    }
    // A stop while the session was on its way ended it: nothing failed.
    if (_wait_session() == SessionFailed && _running.load() != 0) {
        message = kTraceStartFailed;
        ForceStop();
        throw std::wstring(kTraceStartFailed);
    }
}

void NDIS_IPv6PacketCaptureStream::Stop() {
    CV_TRACE(kStopName, L"開始");
    if (_running.load() != 0) {
        ForceStop();
        CV_TRACE(kStopName, L"終了");
    } else {
        CV_TRACE(kStopName, L"終了(既に停止中)");
    }
}

void NDIS_IPv6PacketCaptureStream::ForceStop() {
    CV_TRACE(kForceStopName, L"開始");
    CSLock hold(_lock);
    _running.exchange(0);
    StopSession(_traceHandle.load(), nullptr);
    _binding.Disable();
    if (NettraceParameters::GetCurrentValue()) NettraceParameters::Edit(false);
    if (NdiscapParameters::GetCurrentValue()) NdiscapParameters::Edit(false);
    auto services = ServiceControlSlot::Current();
    if (services->IsRunning(_serviceName)) services->Stop(_serviceName);
    _drain_frames();
    // An empty frame wakes a receive that waits for one; it finds the
    // stream stopped.
    _frameQueue.Push({});
    if (_thread.joinable()) {
        // A session that began after the stop above (a start still on its
        // way) is stopped by its name until the thread has ended.
        for (ULONGLONG next = GetTickCount64() + 100; !_threadEnded.load(); Sleep(5)) {
            if (GetTickCount64() < next) continue;
            StopSession(0, _sessionName.c_str());
            next = GetTickCount64() + 100;
        }
        _thread.join();
    }
    _assembler.Clear();
    _traceHandle.store(0);
    if (const size_t dropped = _droppedFrames.load())
        CV_TRACE(kForceStopName, L"破棄したフレーム数: " + std::to_wstring(dropped));
    CV_TRACE(kForceStopName, L"終了");
}

bool NDIS_IPv6PacketCaptureStream::CheckState() {
    CSLock hold(_lock);
    if (!NdiscapParameters::GetCurrentValue()) {
        CV_TRACE(kCheckStateName, L"監視：NDISパラメータ変更");
        return false;
    }
    if (!ServiceControlSlot::Current()->IsRunning(_serviceName)) {
        CV_TRACE(kCheckStateName, L"監視：NDISサービス停止");
        return false;
    }
    if (!NettraceParameters::GetCurrentValue()) {
        CV_TRACE(kCheckStateName, L"監視：NetTraceパラメータ変更");
        return false;
    }
    return true;
}

bool NDIS_IPv6PacketCaptureStream::Receive(PacketRecord& record) {
    std::vector<BYTE> frame;
    while (_running.load() != 0) {
        if (!_frameQueue.Pop(frame, kReceiveStepMs)) return false;
        std::span<const BYTE> packet;
        if (!FindIPv6Packet(frame, _linkHeaderOffset, packet)) continue;
        OnPacket(record, packet.data(), static_cast<UINT32>(packet.size()));
        return true;
    }
    return false;
}

void NDIS_IPv6PacketCaptureStream::OnPacket(PacketRecord& record, const BYTE* bytes, UINT32 count) {
    const std::span<const BYTE> packet(bytes, count);
    CAPTURE::DecodeCommon(record, packet);
    DecodeIPv6Columns(record, packet);
}

void NDIS_IPv6PacketCaptureStream::_set_session_state(SessionState state) {
    {
        SlimGuard hold(_sessionLock);
        _session = state;
    }
    _sessionChanged.WakeAll();
}

NDIS_IPv6PacketCaptureStream::SessionState NDIS_IPv6PacketCaptureStream::_wait_session() {
    const ULONGLONG until = GetTickCount64() + sessionWaitMs;
    SlimHold hold(_sessionLock);
    while (_session == SessionPending) {
        const ULONGLONG now = GetTickCount64();
        if (now >= until) break;
        _sessionChanged.Wait(hold, static_cast<DWORD>(until - now));
    }
    return _session;
}

void NDIS_IPv6PacketCaptureStream::_trace_thread() {
    CV_TRACE(kDoTraceName, L"トレース開始");
    if (!_do_trace()) {
        CV_TRACE(kDoTraceName, L"トレース開始　失敗");
        _set_session_state(SessionFailed);
    }
    _threadEnded.store(true);
}

bool NDIS_IPv6PacketCaptureStream::_do_trace() {
    auto tracing = EventTracingSlot::Current();
    CV_TRACE(kDoTraceName, L"開始");
    SessionProperties properties;
    FillStartProperties(properties);
    CV_TRACE(kDoTraceName, L"トレース開始");
    TRACEHANDLE handle = 0;
    ULONG result = tracing->StartTrace(handle, _sessionName.c_str(), &properties.header);
    if (result == ERROR_ALREADY_EXISTS) {
        CV_TRACE(kDoTraceName, L"既存トレースセッションを検知");
        if (tracing->ControlTrace(0, _sessionName.c_str(), &properties.header, EVENT_TRACE_CONTROL_STOP) != 0)
            return false;
        CV_TRACE(kDoTraceName, L"トレースを再開始");
        FillStartProperties(properties);
        result = tracing->StartTrace(handle, _sessionName.c_str(), &properties.header);
    }
    if (result != ERROR_SUCCESS) return false;
    _traceHandle.store(handle);
    // A stop that came meanwhile found no session to stop.
    if (_running.load() == 0) {
        StopSession(handle, nullptr);
        return false;
    }
    CV_TRACE(kDoTraceName, L"トレースセッションを有効化");
    if (tracing->EnableProvider(handle, kCaptureProvider, kInformationLevel) != ERROR_SUCCESS) return false;
    CV_TRACE(kDoTraceName, L"トレースセッションを開く");
    const TRACEHANDLE reader = tracing->OpenTrace(_sessionName.c_str(), &_sink);
    if (IsInvalidTraceHandle(reader)) return false;
    _set_session_state(SessionOpen);
    result = tracing->ProcessTrace(reader);
    if (result == ERROR_SUCCESS) {
        CV_TRACE(kDoTraceName, L"トレースセッションを閉じる");
        tracing->CloseTrace(reader);
        CV_TRACE(kDoTraceName, L"終了");
        return true;
    }
    tracing->CloseTrace(reader);
    CV_TRACE(kDoTraceName, L"失敗：トレースセッションを開く");
    return false;
}

void NDIS_IPv6PacketCaptureStream::_on_fragment(const TraceFragment& fragment) {
    if (_running.load() == 0) return;
    try {
        std::vector<BYTE> frame;
        if (_assembler.Add(fragment, frame) && !_frameQueue.Push(std::move(frame))) ++_droppedFrames;
    } catch (const std::bad_alloc&) {
        // Runs inside the session's callback, which must not throw. The
        // unfinished frames go too: this piece's frame cannot be completed
        // any more, and memory is short.
        _assembler.Clear();
        ++_droppedFrames;
    }
}
