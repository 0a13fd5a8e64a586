#include "foundation/window/PostedText.h"

namespace WINDOW {

PostedText::PostedText(UINT message, UINT_PTR timer, int control, UINT interval)
    : _message(message), _timer(timer), _control(control), _interval(interval) {}

void PostedText::Post(HWND dialog, const std::wstring& text) {
    if (!dialog) return;
    CSLock lock(_lock);
    _text = text;
    if (_posted) return;
    _posted = PostMessageW(dialog, _message, 0, 0) != FALSE;
}

// After a text is shown the post stays outstanding until the timer, which
// shows the newest text if it changed meanwhile. The last text is therefore
// shown at most one interval late.
void PostedText::OnPosted(HWND dialog) { _show(dialog); }

void PostedText::OnTimer(HWND dialog) {
    KillTimer(dialog, _timer);
    {
        CSLock lock(_lock);
        if (_text == _shown) {
            _posted = false;
            return;
        }
    }
    _show(dialog);
}

void PostedText::_show(HWND dialog) {
    std::wstring text;
    {
        CSLock lock(_lock);
        text = _text;
        _shown = text;
    }
    SetDlgItemTextW(dialog, _control, text.c_str());
    if (!SetTimer(dialog, _timer, _interval, nullptr)) {
        CSLock lock(_lock);
        _posted = false;
    }
}

void PostedText::ShowNow(HWND dialog, const std::wstring& text) {
    {
        CSLock lock(_lock);
        _text = text;
        _shown = text;
    }
    SetDlgItemTextW(dialog, _control, text.c_str());
}

void PostedText::Reset() {
    // A timer of an earlier window died with it.
    CSLock lock(_lock);
    _posted = false;
    _shown.clear();
}

std::wstring PostedText::Shown() {
    CSLock lock(_lock);
    return _shown;
}

}  // namespace WINDOW
