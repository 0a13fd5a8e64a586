#pragma once
// The watch over an NDIS capture: once a second it asks the stream whether
// the capture configuration still holds. When another program has changed
// it, the window shows a warning and then runs its stop command. A check
// that fails because the capture is being stopped (the stop undoes the
// configuration) or has ended by itself warns nobody.

#include <atomic>

#include "capture/CaptureSink.h"
#include "capture/PacketCaptureStream.h"

namespace CAPTURE {

inline constexpr wchar_t kConfigurationChanged[] =
    L"NDIS Capture LightWeight Filterの構成設定が他のアプリケーションによって変更されました。\r\nキャプチャを停止します。";

// Runs until `running` (the capture) or `looping` (its receive loop, which
// may end by itself on a failure) falls, or after the one warning;
// `periodMs` between checks (1000 in the program). The sleep between checks
// and the wait for the warning's answer end as soon as either flag falls.
void CaptureStateMonitor(const std::atomic<bool>& running, const std::atomic<bool>& looping,
                         PacketCaptureStream& stream, CaptureSink& sink, DWORD periodMs = 1000);

// Hands the box to the window and waits for its answer while `running`
// holds; 0 when the capture stopped first or nobody could be asked.
int AskWhileRunning(const std::atomic<bool>& running, CaptureSink& sink, const std::wstring& text, UINT type);

}  // namespace CAPTURE
