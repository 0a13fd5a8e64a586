#include "TimeText.h"

#include <cstdio>
#include <cwchar>

namespace SYSTEM {

namespace {

constexpr size_t kBuf = 1024;
constexpr unsigned long long kTicksPerSecond = 10000000ULL;
constexpr unsigned long long kEpoch1970 = 116444736000000000ULL;

void Format7(wchar_t* out, size_t outSize, const wchar_t* format, const SYSTEMTIME& st) {
    if (out == nullptr || outSize == 0) return;
    out[0] = L'\0';
    _snwprintf_s(out, outSize, _TRUNCATE, format, int(st.wYear), int(st.wMonth), int(st.wDay), int(st.wHour),
                 int(st.wMinute), int(st.wSecond), int(st.wMilliseconds));
}

std::wstring Format7(const wchar_t* format, const SYSTEMTIME& st) {
    wchar_t buf[kBuf] = {};
    Format7(buf, kBuf, format, st);
    return buf;
}

unsigned long long ToTicks(const FILETIME& ft) {
    return (static_cast<unsigned long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

FILETIME FromTicks(unsigned long long t) {
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(t);
    ft.dwHighDateTime = static_cast<DWORD>(t >> 32);
    return ft;
}

void TicksToLocalText(unsigned long long ticks, wchar_t* out, size_t outSize, const wchar_t* format) {
    FILETIME ft = FromTicks(ticks);
    SYSTEMTIME utc{}, local{};
    if (!FileTimeToSystemTime(&ft, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) {
        if (out && outSize) out[0] = L'\0';
        return;
    }
    Format7(out, outSize, format, local);
}

}  // namespace

std::wstring GetLocalTimeText(const wchar_t* format) {
    SYSTEMTIME st;
    GetLocalTime(&st);
    return Format7(format, st);
}

std::wstring UtcTimeText(const SYSTEMTIME& utc, int offsetMinutes, const wchar_t* format) {
    FILETIME ft;
    if (!SystemTimeToFileTime(&utc, &ft)) return Format7(format, utc);
    long long ticks = static_cast<long long>(ToTicks(ft)) +
                      static_cast<long long>(offsetMinutes) * 60LL * static_cast<long long>(kTicksPerSecond);
    SYSTEMTIME shifted{};
    FILETIME sft = FromTicks(static_cast<unsigned long long>(ticks));
    if (!FileTimeToSystemTime(&sft, &shifted)) return Format7(format, utc);
    shifted.wMilliseconds = utc.wMilliseconds;
    return Format7(format, shifted);
}

std::wstring GetUtcTimeText(int offsetMinutes, const wchar_t* format) {
    SYSTEMTIME utc;
    GetSystemTime(&utc);
    return UtcTimeText(utc, offsetMinutes, format);
}

void ShiftedNowText(unsigned long long seconds, bool backwards, wchar_t* out, size_t outSize) {
    SYSTEMTIME utc;
    GetSystemTime(&utc);
    FILETIME ft;
    SystemTimeToFileTime(&utc, &ft);
    unsigned long long ticks = ToTicks(ft);
    unsigned long long delta = seconds * kTicksPerSecond;
    ticks = backwards ? (delta > ticks ? 0 : ticks - delta) : ticks + delta;
    TicksToLocalText(ticks, out, outSize, L"%04d/%02d/%02d %02d:%02d");
}

void UnixTimeToLocalText(unsigned long long seconds, wchar_t* out, size_t outSize) {
    TicksToLocalText(seconds * kTicksPerSecond + kEpoch1970, out, outSize, L"%04d/%02d/%02d %02d:%02d");
}

void FileTimeToLocalText(const FILETIME& ft, wchar_t* out, size_t outSize, const wchar_t* format) {
    TicksToLocalText(ToTicks(ft), out, outSize, format);
}

}  // namespace SYSTEM
