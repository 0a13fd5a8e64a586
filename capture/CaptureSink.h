#pragma once
// How the capture thread and the capture-state monitor reach the capture
// window: records that passed the filters, the end of the capture, a
// request to run the window's stop command, and message boxes.
//
// Boxes are shown by the window's own thread. The asker hands one over and
// waits for its answer, but only while the capture runs: a stop (which the
// window thread makes before it joins the capture thread) ends the wait, so
// no join ever waits on a box.

#include <windows.h>

#include <memory>
#include <string>

#include "capture/PacketRecord.h"
#include "foundation/Synchronization.h"

namespace CAPTURE {

// One message box to show, and its answer once shown.
struct CaptureBox {
    std::wstring text;
    std::wstring caption;
    UINT type = MB_OK;
    // Set to the box's result (IDOK, IDYES, ...) once the user closed it;
    // 0 (IDABORT would never come) while it is open or not yet shown.
    SYSTEM::WaitFlag answer;
};

class CaptureSink {
public:
    virtual ~CaptureSink() = default;

    // A record that passed the filters. The sink takes it (leaving the
    // pointer empty) when the hand-over succeeds; a record it leaves is
    // freed by the caller. False when the record could not be handed over.
    virtual bool PostRecord(std::unique_ptr<PacketRecord>& record) = 0;
    // The capture loop has ended (message 0x8001).
    virtual void PostEnded() = 0;
    // Asks the window to run its stop command (WM_COMMAND 18210).
    virtual void PostStopRequest() = 0;
    // Has the window thread show the box and set its answer; false when the
    // request could not be handed over (nobody will answer).
    virtual bool PostBox(const std::shared_ptr<CaptureBox>& box) = 0;
};

// The window messages of the capture loop.
namespace PacketCaptureMessage {
inline constexpr UINT Ended = 0x8001;
inline constexpr UINT Record = 0x8002;
}  // namespace PacketCaptureMessage
// The capture window's stop command.
inline constexpr WORD kStopCommand = 18210;
// The caption of the capture's boxes.
inline constexpr wchar_t kCaptureCaption[] = L"パケットキャプチャ";

}  // namespace CAPTURE
