#pragma once
// The capture of one capture window: the start command's checks, the
// capture thread that receives, filters and hands packets to the window,
// and the stop.
//
// The window reaches it with StartCapture (its own steps go in as the two
// hooks), Stop from its stop command, its end-of-capture message and its
// destruction. The thread reaches the window only through the sink, which
// must outlive the capture: the window stops the manager before it goes.

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "capture/CaptureSink.h"
#include "capture/PacketCaptureSettings.h"
#include "capture/PacketCaptureStream.h"
#include "foundation/Synchronization.h"

namespace CAPTURE {
inline constexpr wchar_t kAlreadyCapturing[] = L"複数の監視を同時に開始できません。";
inline constexpr wchar_t kNoAdapter[] = L"ネットワークカードの取得に失敗しました。";
inline constexpr wchar_t kNdisQuestion[] =
    L"NDIS Capture LightWeight Filterを使用したキャプチャが既に動作している可能性があります。\r\n"
    L"既存のキャプチャを停止して、corvale5のキャプチャを開始しますか？";
// A receive that fails at once (not its time-out) is tried again after the
// pause; that many failures in a row end the capture with the system's
// text of the last error.
inline constexpr DWORD kReceiveFailurePauseMs = 100;
inline constexpr int kReceiveFailureLimit = 10;
}  // namespace CAPTURE

class PacketCaptureManager {
public:
    PacketCaptureManager() = default;
    // Stops a running capture and waits for its thread.
    ~PacketCaptureManager();
    PacketCaptureManager(const PacketCaptureManager&) = delete;
    PacketCaptureManager& operator=(const PacketCaptureManager&) = delete;

    // The start command: refuses a second capture, runs `beforeLoad`, loads
    // the settings, checks the adapters (kNoAdapter when there is none of
    // the family or the chosen one is gone), copies the conditions, runs
    // `beforeThread` and starts the capture thread. Failures are thrown as
    // std::wstring before anything is started.
    void StartCapture(PacketCaptureConfig& config, CAPTURE::CaptureSink& sink,
                      const std::function<void()>& beforeLoad = {}, const std::function<void()>& beforeThread = {});
    // Its steps one by one.
    void RefuseIfRunning() const;
    IP::AdapterInfo ChooseAdapter(PacketCaptureConfig& config) const;
    void Start(const IP::AdapterInfo& adapter, const PacketCaptureSettings& settings, CAPTURE::CaptureSink& sink);

    // Ends the capture from the window thread: clears the running flag,
    // stops the stream, waits for the capture thread and gives the stream
    // back. Also what the window runs when the capture has ended by itself.
    void Stop();

    bool IsRunning() const { return _running.load(); }
    // The stream in use, or null.
    PacketCaptureStream* CurrentStream();

    // The pause before each record is handed to the window.
    DWORD recordPauseMs = 20;
    // The period of the state monitor's checks.
    DWORD monitorPeriodMs = 1000;

private:
    void _do_trace(IP::AdapterInfo adapter, PacketCaptureSettings settings, CAPTURE::CaptureSink* sink);
    // Runs the stream until the running flag falls; receives that keep
    // failing are thrown as the system's text of their error.
    void _capture(PacketCaptureStream& stream, const PacketCaptureSettings& settings, CAPTURE::CaptureSink& sink);
    PacketCaptureStream* _take_stream();

    std::unique_ptr<std::thread> _thread;
    SlimLock _streamLock;
    PacketCaptureStream* _stream = nullptr;  // one reference of the shared stream
    std::atomic<bool> _running{false};
};
