#pragma once
// A progress bar control as a PROGRESS::Bar: the work moves the positions from
// its own threads, the control is told with posted messages.

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>

#include "foundation/Progress.h"
#include "foundation/Synchronization.h"

namespace WINDOW {

class ProgressImple : public PROGRESS::CountingBar {
public:
    // The control's own range: positions are shown as position * kBarRange /
    // maximum, scaled in 64 bits, so any 32-bit maximum shows without a wrap.
    static constexpr int32_t kBarRange = 32767;
    // Steps are shown at most this often (ms); a set position and either end
    // of the bar are always shown.
    static constexpr UINT kShowInterval = 100;

    // `bar` may be null (the positions are then only counted). `topmost`
    // replaces the control's extended style with WS_EX_TOPMOST.
    ProgressImple(HWND bar, bool topmost);

protected:
    void _moved(bool always) override;

private:
    int64_t _scaled(int64_t position);
    bool _wanted(int64_t position, bool always);
    void _show(int64_t position, bool always);

    // The bar position last posted (-1: none yet) and when.
    std::atomic<int64_t> _shown{-1};
    std::atomic<ULONGLONG> _shownTick{0};

    HWND _bar;
    CriticalSection _lock;
};

}  // namespace WINDOW
