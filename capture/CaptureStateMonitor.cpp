#include "capture/CaptureStateMonitor.h"

#include <algorithm>

#include "foundation/Trace.h"

namespace CAPTURE {

namespace {

constexpr wchar_t kMonitorName[] = L"PacketCaptureManager::DoTrace::CaptureStateMonitor";

// Sleeps `ms` in short steps, ending early when `running` falls.
void SleepWhileRunning(const std::atomic<bool>& running, DWORD ms) {
    const ULONGLONG until = GetTickCount64() + ms;
    while (running.load()) {
        const ULONGLONG now = GetTickCount64();
        if (now >= until) return;
        Sleep(static_cast<DWORD>(std::min<ULONGLONG>(until - now, 50)));
    }
}

}  // namespace

int AskWhileRunning(const std::atomic<bool>& running, CaptureSink& sink, const std::wstring& text, UINT type) {
    auto box = std::make_shared<CaptureBox>();
    box->text = text;
    box->caption = kCaptureCaption;
    box->type = type;
    if (!sink.PostBox(box)) return 0;
    while (running.load()) {
        if (const LONG answer = box->answer.Wait(50)) return static_cast<int>(answer);
    }
    return 0;
}

void CaptureStateMonitor(const std::atomic<bool>& running, PacketCaptureStream& stream, CaptureSink& sink,
                         DWORD periodMs) {
    while (running.load()) {
        CV_TRACE(kMonitorName, L"キャプチャ状態監視");
        if (!stream.CheckState()) {
            CV_TRACE(kMonitorName, L"状態変更を検知");
            // A stop in progress undoes the configuration itself.
            if (!running.load()) return;
            AskWhileRunning(running, sink, kConfigurationChanged, MB_OK | MB_ICONWARNING);
            if (running.load()) sink.PostStopRequest();
            return;
        }
        SleepWhileRunning(running, periodMs);
    }
}

}  // namespace CAPTURE
