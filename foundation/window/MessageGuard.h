#pragma once
// The guard around the window and dialog procedures of the program: an
// exception that leaves a message handler stops there. It is traced ("例外発生"
// with what it says), the user is shown one box, and the window and the
// program go on.
//
// The box shows a wide text that a handler throws (the program's own
// message texts) as it is, anything else as "予期しないエラーが発生しました。".
// While a box of the guard is up on a thread, further failures there are
// traced only; so is an unexpected failure that repeats one already shown
// for the same window and message (a paint or timer handler that keeps
// failing). During an unattended run the box text goes to the trace too.

#include <windows.h>

#include <string>

namespace WINDOW {

// Called inside a catch block: what the exception being handled is, for the
// trace; `own` gets a wide text that was thrown (the program's own message
// for the user).
std::wstring DescribeException(std::wstring& own);

// Called inside a catch block: reports the exception being handled, which
// left the handler of `message` for `hwnd` in the procedure `where`, and
// returns the result the message then gets. A window's creation is refused
// (WM_NCCREATE FALSE, WM_CREATE -1); a failed WM_PAINT validates the window,
// so that the paint is not asked for over and over; anything else gets 0,
// which in a dialog procedure leaves the message to the dialog's default
// handling.
LRESULT MessageFailed(const wchar_t* where, HWND hwnd, UINT message, bool dialog) noexcept;

// Runs a procedure's body; an exception that leaves it ends in MessageFailed.
template <class Result, class Body>
Result GuardedWindowMessage(const wchar_t* where, HWND hwnd, UINT message, Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        return static_cast<Result>(MessageFailed(where, hwnd, message, false));
    }
}

template <class Body>
INT_PTR GuardedDialogMessage(const wchar_t* where, HWND hwnd, UINT message, Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        return static_cast<INT_PTR>(MessageFailed(where, hwnd, message, true));
    }
}

}  // namespace WINDOW
