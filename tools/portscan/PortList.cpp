#include "PortList.h"

#include <algorithm>

namespace {

// Digits are summed with a ceiling, so that a long run of digits can never
// wrap around into a small port number.
constexpr long long kDigitCeiling = kMaxPortNumber + 1LL;
// A text may repeat "0-65535" many times over; past this many expanded
// ports it is refused rather than left to exhaust the memory.
constexpr size_t kMaxExpandedPorts = 16 * (kMaxPortNumber + 1);

}  // namespace

int ParsePortRange(const std::wstring& text, std::vector<int>& ports) {
    long long value = 0;
    bool haveDigits = false;
    bool haveStart = false;
    int start = 0;
    // One step past the end stands for the terminating NUL: it closes the
    // last item like a ",".
    for (size_t i = 0; i <= text.size(); ++i) {
        const wchar_t c = i < text.size() ? text[i] : L'\0';
        if (c == L' ') continue;
        if (c >= L'0' && c <= L'9') {
            value = std::min(value * 10 + (c - L'0'), kDigitCeiling);
            haveDigits = true;
            continue;
        }
        if (c == L'-') {
            if (haveStart || !haveDigits) return PORTLIST_MALFORMED;
            if (value > kMaxPortNumber) return PORTLIST_OUT_OF_RANGE;
            start = static_cast<int>(value);
            haveStart = true;
            value = 0;
            haveDigits = false;
            continue;
        }
        if (c != L',' && c != L'\0') return PORTLIST_MALFORMED;
        // A NUL inside the text ends it here, as it would end a C string.
        if (!haveDigits) return PORTLIST_MALFORMED;
        if (value > kMaxPortNumber) return PORTLIST_OUT_OF_RANGE;
        const int last = static_cast<int>(value);
        if (haveStart) {
            if (start > last) return PORTLIST_MALFORMED;
            if (ports.size() + static_cast<size_t>(last - start) >= kMaxExpandedPorts) return PORTLIST_MALFORMED;
            for (int port = start; port <= last; ++port) ports.push_back(port);
        } else {
            ports.push_back(last);
        }
        value = 0;
        haveDigits = false;
        haveStart = false;
        if (c == L'\0') break;
    }
    return PORTLIST_OK;
}

int PortsToText(std::vector<int>& ports, std::wstring& text) {
    text.clear();
    std::sort(ports.begin(), ports.end());
    ports.erase(std::unique(ports.begin(), ports.end()), ports.end());
    for (int port : ports)
        if (port < 0 || port > kMaxPortNumber) return PORTLIST_OUT_OF_RANGE;
    if (ports.empty()) return PORTLIST_OK;

    const size_t count = std::min(ports.size(), kMaxScanPorts);
    bool rangeOpen = false;
    for (size_t i = 1; i < count; ++i) {
        const int previous = ports[i - 1];
        if (ports[i] != previous + 1) {
            text += std::to_wstring(previous) + L",";
            rangeOpen = false;
        } else if (!rangeOpen) {
            text += std::to_wstring(previous) + L"-";
            rangeOpen = true;
        }
    }
    text += std::to_wstring(ports[count - 1]);
    return PORTLIST_OK;
}

bool CheckTypedPorts(const std::wstring& text, bool lenient, std::wstring& error) {
    if (lenient && text.empty()) return true;
    std::vector<int> ports;
    switch (ParsePortRange(text, ports)) {
    case PORTLIST_OK:
        break;
    case PORTLIST_OUT_OF_RANGE:
        error = L"ポート範囲は0～65535です。";
        return false;
    default:
        error = L"正しい形式でポートを指定してください。";
        return false;
    }
    std::sort(ports.begin(), ports.end());
    ports.erase(std::unique(ports.begin(), ports.end()), ports.end());
    if (ports.size() > kMaxScanPorts) {
        error = L"最大ポート数は10です。";
        return false;
    }
    return true;
}
