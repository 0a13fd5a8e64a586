#include "foundation/window/ProgressImple.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>

namespace WINDOW {

ProgressImple::ProgressImple(HWND bar, bool topmost) : _bar(bar) {
    if (!_bar) return;
    if (topmost) SetWindowLongPtrW(_bar, GWL_EXSTYLE, WS_EX_TOPMOST);
    SendMessageW(_bar, PBM_SETRANGE, 0, MAKELPARAM(0, kBarRange));
    SendMessageW(_bar, PBM_SETSTEP, 1, 0);
    ShowWindow(_bar, SW_SHOW);
}

// The lock is taken only to show a position, so a worker thread never waits
// for the window's thread while it holds it.
void ProgressImple::_moved(bool always) {
    if (!always && !_wanted(GetPos(), false)) return;
    CSLock lock(_lock);
    // The newest position: another step may have come since.
    _show(GetPos(), always);
}

// The bar position of a sink position, in 64 bits: a position times the
// bar's range does not fit in 32 bits once the position passes 65,538. The
// shown value stays inside the bar's range.
int64_t ProgressImple::_scaled(int64_t position) {
    const int32_t maximum = GetRange();
    return std::clamp<int64_t>(position, 0, maximum) * kBarRange / maximum;
}

// Steps are shown when the bar moves by a thousandth of its range (less than
// a pixel of any bar) and the last shown step is kShowInterval ms old, or when
// the bar reaches either end: a sweep steps both bars once per address, and
// every posted message and the repaint it causes are trips to the window
// system's server.
bool ProgressImple::_wanted(int64_t position, bool always) {
    if (!_bar) return false;
    if (always) return true;
    const int64_t scaled = _scaled(position);
    const int64_t shown = _shown.load();
    if (scaled == shown) return false;
    if (scaled == 0 || scaled == kBarRange || shown < 0) return true;
    return std::abs(scaled - shown) >= kBarRange / 1000 && GetTickCount64() - _shownTick.load() >= kShowInterval;
}

// Called with the lock held.
void ProgressImple::_show(int64_t position, bool always) {
    if (!_wanted(position, always)) return;
    const int64_t scaled = _scaled(position);
    _shown.store(scaled);
    _shownTick.store(GetTickCount64());
    PostMessageW(_bar, PBM_SETPOS, static_cast<WPARAM>(scaled), 0);
}

}  // namespace WINDOW
