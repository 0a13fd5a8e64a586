#include "capture/PacketDecoder.h"

#include <array>

#include "capture/FilterTables.h"

namespace CAPTURE {

namespace {

constexpr wchar_t kNoValue[] = L"-";

struct DumpTables {
    std::array<std::array<wchar_t, 3>, 256> hex;
    std::array<wchar_t, 256> text;
    DumpTables() {
        constexpr wchar_t digits[] = L"0123456789ABCDEF";
        for (unsigned b = 0; b < 256; ++b) {
            hex[b] = {digits[b >> 4], digits[b & 0x0F], L' '};
            if (b == 0)
                text[b] = L' ';
            else if ((b >= 0x20 && b <= 0x7E) || (b >= 0xA0 && b <= 0xDF))
                text[b] = static_cast<wchar_t>(b);
            else
                text[b] = L'\xFF65';
        }
    }
};

const DumpTables& Tables() {
    static const DumpTables tables;
    return tables;
}

// Appends the decimal digits of a value below 1000, at least `width` of them.
void AppendNumber(std::wstring& out, unsigned value, int width) {
    wchar_t digits[10];
    int n = 0;
    do {
        digits[n++] = static_cast<wchar_t>(L'0' + value % 10);
        value /= 10;
    } while (value);
    while (n < width) digits[n++] = L'0';
    while (n) out.push_back(digits[--n]);
}

std::wstring IPv4Text(const BYTE* a) {
    std::wstring out;
    out.reserve(15);
    for (int i = 0; i < 4; ++i) {
        if (i) out.push_back(L'.');
        AppendNumber(out, a[i], 1);
    }
    return out;
}

}  // namespace

std::wstring CaptureTimeText(const SYSTEMTIME& time) {
    std::wstring out;
    out.reserve(12);
    AppendNumber(out, time.wHour, 2);
    out.push_back(L':');
    AppendNumber(out, time.wMinute, 2);
    out.push_back(L':');
    AppendNumber(out, time.wSecond, 2);
    out.push_back(L':');
    AppendNumber(out, time.wMilliseconds, 3);
    return out;
}

void AppendHexDump(std::wstring& out, std::span<const BYTE> bytes) {
    const auto& hex = Tables().hex;
    const size_t start = out.size();
    out.resize(start + bytes.size() * 3);
    wchar_t* p = out.data() + start;
    for (BYTE b : bytes) {
        p[0] = hex[b][0];
        p[1] = hex[b][1];
        p[2] = L' ';
        p += 3;
    }
}

void AppendTextDump(std::wstring& out, std::span<const BYTE> bytes) {
    const auto& text = Tables().text;
    const size_t start = out.size();
    out.resize(start + bytes.size());
    wchar_t* p = out.data() + start;
    for (BYTE b : bytes) *p++ = text[b];
}

void DecodeCommon(PacketRecord& record, std::span<const BYTE> bytes) {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    DecodeCommon(record, bytes, now);
}

void DecodeCommon(PacketRecord& record, std::span<const BYTE> bytes, const SYSTEMTIME& now) {
    record.length = static_cast<uint32_t>(bytes.size());
    record.time = CaptureTimeText(now);
    record.hexDump.clear();
    record.textDump.clear();
    if (bytes.empty()) return;
    AppendHexDump(record.hexDump, bytes);
    AppendTextDump(record.textDump, bytes);
}

void DecodeIPv4Columns(PacketRecord& record, std::span<const BYTE> bytes) {
    // The first 24 bytes with what the packet lacks as zeros.
    BYTE head[24] = {};
    for (size_t i = 0; i < sizeof(head) && i < bytes.size(); ++i) head[i] = bytes[i];

    record.protocol = head[9];
    const auto& names = ProtocolNameTable();
    const auto name = names.find(static_cast<int>(head[9]));
    record.protocolName = name != names.end() ? name->second : kNoValue;

    record.source = IPv4Text(head + 12);
    record.destination = IPv4Text(head + 16);
    record.sourceAddr = {};
    record.sourceAddr.si_family = AF_INET;
    memcpy(&record.sourceAddr.Ipv4.sin_addr, head + 12, 4);
    record.destinationAddr = {};
    record.destinationAddr.si_family = AF_INET;
    memcpy(&record.destinationAddr.Ipv4.sin_addr, head + 16, 4);

    record.sourcePort = kNoValue;
    record.destinationPort = kNoValue;
    if (head[9] != IPPROTO_TCP && head[9] != IPPROTO_UDP) return;
    // The transport header follows the IPv4 header (IHL words of 4 bytes)
    // and only the first fragment carries it.
    const size_t headerLength = static_cast<size_t>(head[0] & 0x0F) * 4;
    const unsigned fragmentOffset = ((head[6] & 0x1Fu) << 8) | head[7];
    if (headerLength < 20 || fragmentOffset != 0 || bytes.size() < headerLength + 4) return;
    const BYTE* ports = bytes.data() + headerLength;
    record.sourcePortValue = static_cast<uint16_t>((ports[0] << 8) | ports[1]);
    record.destinationPortValue = static_cast<uint16_t>((ports[2] << 8) | ports[3]);
    record.sourcePort = std::to_wstring(record.sourcePortValue);
    record.destinationPort = std::to_wstring(record.destinationPortValue);
}

void DecodeIPv6RawColumns(PacketRecord& record) {
    record.protocolName = kNoValue;
    record.source = kNoValue;
    record.destination = kNoValue;
    record.sourcePort = kNoValue;
    record.destinationPort = kNoValue;
}

}  // namespace CAPTURE
