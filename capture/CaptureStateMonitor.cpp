#include "capture/CaptureStateMonitor.h"

#include <algorithm>

#include "foundation/Trace.h"

namespace CAPTURE {

namespace {

constexpr wchar_t kMonitorName[] = L"PacketCaptureManager::DoTrace::CaptureStateMonitor";

// Sleeps `ms` in short steps, ending early when `going()` turns false.
template <typename Going>
void SleepWhile(const Going& going, DWORD ms) {
    const ULONGLONG until = GetTickCount64() + ms;
    while (going()) {
        const ULONGLONG now = GetTickCount64();
        if (now >= until) return;
        Sleep(static_cast<DWORD>(std::min<ULONGLONG>(until - now, 50)));
    }
}

// Hands the box to the window and waits for its answer while `going()`
// holds; 0 when it turned false first or nobody could be asked.
template <typename Going>
int AskWhile(const Going& going, CaptureSink& sink, const std::wstring& text, UINT type) {
    auto box = std::make_shared<CaptureBox>();
    box->text = text;
    box->caption = kCaptureCaption;
    box->type = type;
    if (!sink.PostBox(box)) return 0;
    while (going()) {
        if (const LONG answer = box->answer.Wait(50)) return static_cast<int>(answer);
    }
    return 0;
}

}  // namespace

int AskWhileRunning(const std::atomic<bool>& running, CaptureSink& sink, const std::wstring& text, UINT type) {
    return AskWhile([&running] { return running.load(); }, sink, text, type);
}

void CaptureStateMonitor(const std::atomic<bool>& running, const std::atomic<bool>& looping,
                         PacketCaptureStream& stream, CaptureSink& sink, DWORD periodMs) {
    // The capture runs and its loop has not ended by itself.
    const auto going = [&running, &looping] { return running.load() && looping.load(); };
    while (going()) {
        CV_TRACE(kMonitorName, L"キャプチャ状態監視");
        if (!stream.CheckState()) {
            CV_TRACE(kMonitorName, L"状態変更を検知");
            // A stop in progress undoes the configuration itself; once the
            // loop has ended the capture is ending anyway.
            if (!going()) return;
            AskWhile(going, sink, kConfigurationChanged, MB_OK | MB_ICONWARNING);
            if (going()) sink.PostStopRequest();
            return;
        }
        SleepWhile(going, periodMs);
    }
}

}  // namespace CAPTURE
