#pragma once
// The text of a dialog's control set from any thread without waiting for the
// dialog's thread: the newest text is kept and a message posted; the dialog
// shows it when it gets to the message, and then at most once per interval
// (a timer): of several texts given meanwhile the last one is shown. Each
// text shown is a round of calls to the window system's server, which work
// that reports often would otherwise wait behind.

#include <windows.h>

#include <string>

#include "foundation/Synchronization.h"

namespace WINDOW {

class PostedText {
public:
    // `message`: posted to the dialog; `timer`: the id of the dialog's timer;
    // `control`: the control whose text it is; `interval`: ms between texts.
    PostedText(UINT message, UINT_PTR timer, int control, UINT interval);

    // Any thread.
    void Post(HWND dialog, const std::wstring& text);
    // The dialog's thread: on the posted message, and on its timer.
    void OnPosted(HWND dialog);
    void OnTimer(HWND dialog);
    // The dialog's thread: shows the text at once, also over a text still
    // waiting to be shown.
    void ShowNow(HWND dialog, const std::wstring& text);
    // A new window: nothing is waiting, nothing shown.
    void Reset();
    // The text last shown.
    std::wstring Shown();

    UINT Message() const { return _message; }
    UINT_PTR Timer() const { return _timer; }

private:
    void _show(HWND dialog);

    const UINT _message;
    const UINT_PTR _timer;
    const int _control;
    const UINT _interval;
    CriticalSection _lock;
    std::wstring _text;
    std::wstring _shown;
    bool _posted = false;  // a post or the timer will show _text
};

}  // namespace WINDOW
