#pragma once
// Texts of the current time and of time values returned by the system.
// Every result is cut to 1,023 characters.

#include <windows.h>
#include <string>

namespace SYSTEM {

// Offset of the dated log name when "/z" is absent: UTC+09:00, in minutes.
constexpr int kDefaultLogZoneMinutes = 540;

// Local time; the format receives year, month, day, hour, minute, second,
// milliseconds (as ints, in this order).
std::wstring GetLocalTimeText(const wchar_t* format);
// The current UTC time shifted by `offsetMinutes`, with the same seven fields.
std::wstring GetUtcTimeText(int offsetMinutes, const wchar_t* format);
// Same, for a given UTC reading (used by GetUtcTimeText and by tests).
std::wstring UtcTimeText(const SYSTEMTIME& utc, int offsetMinutes, const wchar_t* format);
// Now ± seconds, in local time, "%04d/%02d/%02d %02d:%02d".
void ShiftedNowText(unsigned long long seconds, bool backwards, wchar_t* out, size_t outSize);
// Seconds since 1970-01-01 UTC in local time, "%04d/%02d/%02d %02d:%02d".
void UnixTimeToLocalText(unsigned long long seconds, wchar_t* out, size_t outSize);
// A FILETIME (UTC) in local time with the caller's seven-field format.
void FileTimeToLocalText(const FILETIME& ft, wchar_t* out, size_t outSize, const wchar_t* format);

}  // namespace SYSTEM
