#pragma once
// The debug trace: lines appended to corvale_debug.log when option "/d" is on.
//
// A line is "YYYY/MM/DD hh:mm:ss:mmm  [LNO=n][TID=n][name] text" in the ANSI
// code page, ended by CR LF. The file is opened and closed for every line
// under one process-wide lock, so lines of several threads never mix.

#include <string>

namespace SYSTEM {

// name: the caller's qualified function name ("NS::Class::Method").
void Trace(const wchar_t* name, int line, const wchar_t* text);
inline void Trace(const wchar_t* name, int line, const std::wstring& text) { Trace(name, line, text.c_str()); }
// Appends one line (time stamp, two spaces, text).
void WriteDebugLog(const wchar_t* text);

bool IsTraceEnabled();
void SetTraceEnabled(bool on);
// The trace file path; defaults to corvale_debug.log in the program folder.
std::wstring GetTracePath();
void SetTracePath(const std::wstring& path);
// Restores the default path when none has been set.
void ApplyDefaultTracePath();

}  // namespace SYSTEM

// The text is not even built while tracing is off.
#define CV_TRACE(name, text)                                                   \
    do {                                                                       \
        if (::SYSTEM::IsTraceEnabled()) ::SYSTEM::Trace(name, __LINE__, text); \
    } while (0)
