#include "capture/PacketRecord.h"

#include <windows.h>

#include "capture/FilterTables.h"
#include "net/IPAddrConverter.h"

namespace {

constexpr wchar_t kNoValue[] = L"-";

// The address family of an address text: the program's own parse, and for
// what it refuses (the unspecified addresses 0.0.0.0 and ::, which packets
// do carry) the system's strict one. 0 when the text is no address.
int AddressFamily(const std::wstring& text) {
    IP::IPAddr addr(text, IP::PAD_NONE);
    if (addr.IsValid()) return addr.GetFamily();
    IN6_ADDR buffer{};
    if (InetPtonW(AF_INET, text.c_str(), &buffer) == 1) return AF_INET;
    if (InetPtonW(AF_INET6, text.c_str(), &buffer) == 1) return AF_INET6;
    return 0;
}

bool Between(wchar_t c, wchar_t low, wchar_t high) { return c >= low && c <= high; }

// hh:mm:ss:mmm with the first digit of each of the first three fields
// limited as the clock allows (the hour's to 0-2).
bool IsTimeText(const std::wstring& t) {
    if (t.size() != 12) return false;
    return Between(t[0], L'0', L'2') && Between(t[1], L'0', L'9') && t[2] == L':' && Between(t[3], L'0', L'5') &&
           Between(t[4], L'0', L'9') && t[5] == L':' && Between(t[6], L'0', L'5') && Between(t[7], L'0', L'9') &&
           t[8] == L':' && Between(t[9], L'0', L'9') && Between(t[10], L'0', L'9') && Between(t[11], L'0', L'9');
}

bool IsHexDumpText(const std::wstring& t) {
    if (t.empty()) return false;
    for (wchar_t c : t)
        if (!(Between(c, L'0', L'9') || Between(c, L'A', L'F') || c == L' ')) return false;
    return true;
}

// A port column beside addresses: "-" (no port decoded) or a port number.
// Digits of other scripts count as digits but give no number here.
bool IsPortText(const std::wstring& t) {
    if (t == kNoValue) return true;
    if (!IsDigitsOnly(t)) return false;
    if (t.empty()) return true;
    uint32_t value = 0;
    return ReadDecimal(t, value) && value < 65536;
}

// A protocol column beside addresses: a name of the table, or what the
// streams write for a number without one ("-" or nothing).
bool IsProtocolText(const std::wstring& t) {
    if (t == kNoValue || t.empty()) return true;
    for (const auto& [number, name] : ProtocolNameTable())
        if (name == t) return true;
    return false;
}

}  // namespace

PacketRecord::PacketRecord() : sourceAddr{}, destinationAddr{} {}

bool PacketRecord::IsValid() const {
    if (!IsTimeText(time)) return false;
    int family = 0;
    if (source != kNoValue) {
        family = AddressFamily(source);
        if (family == 0) return false;
    }
    if (destination == kNoValue) {
        if (family != 0) return false;
    } else if (family == 0 || AddressFamily(destination) != family) {
        return false;
    }
    if (family == 0) {
        if (sourcePort != kNoValue || destinationPort != kNoValue || protocolName != kNoValue) return false;
    } else {
        if (!IsPortText(sourcePort) || !IsPortText(destinationPort) || !IsProtocolText(protocolName)) return false;
    }
    if (length < 1 || length > 65535) return false;
    return IsHexDumpText(hexDump);
}

bool IsDigitsOnly(const std::wstring& text) {
    for (wchar_t c : text) {
        if (c < 0x100) {
            if (!Between(c, L'0', L'9')) return false;
            continue;
        }
        WORD type = 0;
        if (!GetStringTypeW(CT_CTYPE1, &c, 1, &type) || !(type & C1_DIGIT)) return false;
    }
    return true;
}

bool ReadDecimal(const std::wstring& text, uint32_t& value) {
    if (text.empty()) return false;
    uint64_t n = 0;
    for (wchar_t c : text) {
        if (!Between(c, L'0', L'9')) return false;
        n = n * 10 + static_cast<unsigned>(c - L'0');
        if (n > UINT32_MAX) n = UINT32_MAX;
    }
    value = static_cast<uint32_t>(n);
    return true;
}
