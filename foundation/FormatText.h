#pragma once
// The one-argument formatter used to build message texts: "%s" takes a wide
// text, "%d" a number. The result is cut at the format's length plus 256.

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace STRING {

template <class Arg>
std::wstring Format(const std::wstring& format, Arg argument) {
    std::vector<wchar_t> buf(format.size() + 256, L'\0');
    _snwprintf_s(buf.data(), buf.size(), _TRUNCATE, format.c_str(), argument);
    return buf.data();
}

inline std::wstring Format(const std::wstring& format, const std::wstring& argument) {
    return Format(format, argument.c_str());
}

}  // namespace STRING
