#include "HostNameCheck.h"

#include <cwchar>

#include "IPAddrConverter.h"

namespace IP {

namespace {

bool IsForbidden(wchar_t c) {
    static const wchar_t forbidden[] = L"`~!@#$%^&*()=+_[]{}\\|;:'\",<>/? \x3000";
    return std::wcschr(forbidden, c) != nullptr && c != L'\0';
}

}  // namespace

bool IsValidHostName(const std::wstring& text) {
    if (text.empty() || text.size() != std::wcslen(text.c_str())) return false;
    if (text == L"0.0.0.0") return false;
    size_t labelLength = 0;
    for (wchar_t c : text) {
        if (c == L'.') {
            if (labelLength == 0) return false;
            labelLength = 0;
            continue;
        }
        if (IsForbidden(c) || ++labelLength > 63) return false;
    }
    // The address test costs most: done last.
    return !IPAddrConverter(text, PAD_NONE).valid;
}

bool IsValidHostName(const wchar_t* text) { return text && IsValidHostName(std::wstring(text)); }

}  // namespace IP
