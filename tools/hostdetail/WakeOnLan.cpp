#include "tools/hostdetail/WakeOnLan.h"

#include <ws2tcpip.h>

#include "foundation/StringUtil.h"
#include "foundation/Trace.h"

namespace HOSTDETAIL {

namespace {

int HexDigit(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}

// The Winsock start-up of one send, undone when it ends.
class WinsockSession {
public:
    WinsockSession() {
        WSADATA data{};
        _started = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }
    ~WinsockSession() {
        if (_started) WSACleanup();
    }
    WinsockSession(const WinsockSession&) = delete;
    WinsockSession& operator=(const WinsockSession&) = delete;
    bool Started() const { return _started; }

private:
    bool _started = false;
};

class UdpSocket {
public:
    UdpSocket() : _socket(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP)) {}
    ~UdpSocket() {
        if (_socket != INVALID_SOCKET) closesocket(_socket);
    }
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;
    SOCKET Get() const { return _socket; }

private:
    SOCKET _socket;
};

}  // namespace

std::optional<MacBytes> ParseMacText(const std::wstring& macText) {
    const std::vector<std::wstring> groups = STRING::SplitByChar(STRING::Trim(macText), L'-');
    if (groups.size() != 6) return std::nullopt;
    MacBytes mac{};
    for (size_t i = 0; i < groups.size(); ++i) {
        const std::wstring& group = groups[i];
        if (group.empty() || group.size() > 2) return std::nullopt;
        int value = 0;
        for (wchar_t c : group) {
            const int digit = HexDigit(c);
            if (digit < 0) return std::nullopt;
            value = value * 16 + digit;
        }
        mac[i] = static_cast<uint8_t>(value);
    }
    return mac;
}

bool IsWakeOnLanTarget(const std::wstring& macText) {
    if (macText.empty() || macText == L"-") return false;
    return STRING::SplitByChar(macText, L'-').size() == 6;
}

std::array<uint8_t, kMagicPacketSize> BuildMagicPacket(const MacBytes& mac) {
    std::array<uint8_t, kMagicPacketSize> packet{};
    for (size_t i = 0; i < 6; ++i) packet[i] = 0xFF;
    for (size_t copy = 0; copy < 16; ++copy)
        for (size_t i = 0; i < mac.size(); ++i) packet[6 + copy * mac.size() + i] = mac[i];
    return packet;
}

sockaddr_in BroadcastDestination() {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(9);
    to.sin_addr.s_addr = htonl(INADDR_BROADCAST);
    return to;
}

int SendMagicPacket(const std::wstring& macText) {
    const auto mac = ParseMacText(macText);
    if (!mac) return WOL_FAILED;
    const auto packet = BuildMagicPacket(*mac);

    WinsockSession session;
    if (!session.Started()) return WOL_FAILED;
    UdpSocket udp;
    if (udp.Get() == INVALID_SOCKET) return WOL_FAILED;
    const BOOL on = TRUE;
    if (setsockopt(udp.Get(), SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on), sizeof(on)) != 0)
        return WOL_FAILED;
    const sockaddr_in to = WakeOnLanDestinationSlot::Current()();
    const int sent = sendto(udp.Get(), reinterpret_cast<const char*>(packet.data()), static_cast<int>(packet.size()), 0,
                            reinterpret_cast<const sockaddr*>(&to), sizeof(to));
    if (sent != static_cast<int>(packet.size())) {
        CV_TRACE(L"HOSTDETAIL::SendMagicPacket",
                 L"sendto: " + std::to_wstring(sent) + L" / " + std::to_wstring(WSAGetLastError()));
        return WOL_FAILED;
    }
    return WOL_SENT;
}

}  // namespace HOSTDETAIL
