#include "foundation/window/CommonControl.h"

#include <stdexcept>
#include <vector>

namespace WINDOW {

std::wstring CommonControl::GetText() const {
    if (!_hwnd) return std::wstring();
    const int length = GetWindowTextLengthW(_hwnd);
    std::vector<wchar_t> buf(static_cast<size_t>(length > 0 ? length : 0) + 1, L'\0');
    GetWindowTextW(_hwnd, buf.data(), static_cast<int>(buf.size()));
    return buf.data();
}

bool EditBox::IsNumber() const {
    const std::wstring text = GetText();
    if (text.empty()) return false;
    for (wchar_t c : text)
        if (c < L'0' || c > L'9') return false;
    return true;
}

long EditBox::GetNumber() const {
    if (!IsNumber()) return 0;
    try {
        return std::stol(GetText());
    } catch (const std::logic_error&) {
        return 0;
    }
}

}  // namespace WINDOW
