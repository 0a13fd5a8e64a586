#pragma once
// Text conversion and the small text helpers used everywhere.
// Text inside the program is UTF-16; narrow text appears only at the edges
// (files, SQLite, downloaded lists).

#include <windows.h>
#include <list>
#include <string>
#include <string_view>
#include <vector>

#include "VectorEx.h"

namespace STRING {

// Thrown by value by the code-page conversions when Windows refuses one.
enum STRING_ERR { CONVERSION_FAILED = 1 };

// Code page 0 is the ANSI code page, 3 the thread's ANSI code page,
// 65001 UTF-8. Both read their input up to the first NUL.
std::string WideToMultiByte(std::wstring_view text, UINT codePage);
// The same into `out`, whose room is kept: for many texts in a row.
void WideToMultiByte(std::wstring_view text, UINT codePage, std::string& out);
std::wstring MultiByteToWide(std::string_view text, UINT codePage);
inline std::string ToUtf8(std::wstring_view text) { return WideToMultiByte(text, CP_UTF8); }
inline std::wstring FromUtf8(std::string_view text) { return MultiByteToWide(text, CP_UTF8); }
inline std::string ToAnsi(std::wstring_view text) { return WideToMultiByte(text, CP_ACP); }
inline std::wstring FromAnsi(std::string_view text) { return MultiByteToWide(text, CP_ACP); }
// UTF-8 to the thread's ANSI code page; characters it lacks become its
// default character.
std::string Utf8ToAnsi(std::string_view utf8);

// Fields between separators; two separators in a row give an empty field,
// a trailing separator gives no empty last field, an empty text no field.
std::vector<std::wstring> SplitByChar(std::wstring_view text, wchar_t separator);
std::vector<std::string> SplitByChar(std::string_view text, char separator);
std::vector<std::wstring> Split(std::wstring_view text, std::wstring_view separator);
// Like Split, without the empty pieces.
std::list<std::wstring> SplitToList(std::wstring_view text, std::wstring_view separator);
// At most four comma-separated fields of a line; surrounding quotes are
// removed from a field longer than two characters; the text after the last
// field-ending comma is never returned.
std::vector<std::string> SplitQuoted(std::string_view line);

std::wstring ReplaceChar(std::wstring_view text, wchar_t from, wchar_t to);
std::wstring ReplaceAll(std::wstring_view text, std::wstring_view from, std::wstring_view to);
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);
// The text before the last occurrence of the pattern; the whole text when
// the pattern is empty, longer than the text or absent.
std::wstring TruncateAt(std::wstring_view text, std::wstring_view pattern);
// Blanks (space, tab, CR, LF) removed from both ends.
std::wstring Trim(std::wstring_view text);
std::string Trim(std::string_view text);

std::wstring Join(const std::list<std::wstring>& items, std::wstring_view separator);
std::wstring JoinWithSeparator(std::wstring_view first, std::wstring_view separator, std::wstring_view second);
// Appends each source text unless the target holds it already, ignoring
// case; then sorts by ordinal comparison and drops exact duplicates.
void MergeUnique(std::vector<std::wstring>& target, const std::vector<std::wstring>& source);

// A value as one argument of a Windows command line: between double quotes,
// with a double quote and the backslashes before it, and the backslashes
// before the closing quote, escaped so that CommandLineToArgvW gives the
// value back.
std::wstring QuoteArgument(const std::wstring& value);

}  // namespace STRING
