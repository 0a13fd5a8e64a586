#pragma once
// The time of day of a remote host, as a local time text.

#include <string>

namespace SYSTEM {

// Asks the host ("name" or "\\\\name") for its time. On success `text` is
// the host's instant in this computer's local time, printed with `format`
// (year, month, day, hour, minute, second, milliseconds), and `zone` the
// host's minutes west of UTC (-1: unknown). An answer without data empties
// `text`; a failure leaves it as it was. `zone` is -1 unless the host told.
void GetRemoteTimeOfDay(const std::wstring& host, std::wstring& text, long& zone, const wchar_t* format);

}  // namespace SYSTEM
