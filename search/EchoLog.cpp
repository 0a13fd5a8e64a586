#include "search/EchoLog.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "foundation/ProgramState.h"
#include "foundation/StringUtil.h"
#include "net/IPAddrConverter.h"
#include "foundation/Synchronization.h"

namespace SEARCH {

namespace {

SlimLock& FolderLock() {
    static SlimLock lock;
    return lock;
}
std::wstring& FolderSlot() {
    static std::wstring folder;
    return folder;
}

// The address as the socket layer renders it (no port when it is 0).
std::wstring AddressText(const sockaddr* address, int length) {
    wchar_t buffer[40] = {};
    DWORD size = 40;
    if (WSAAddressToStringW(const_cast<sockaddr*>(address), static_cast<DWORD>(length), nullptr, buffer, &size) == 0)
        return buffer;
    // Winsock not started in this process: the same text without it.
    SOCKADDR_INET inet{};
    std::memcpy(&inet, address, std::min<size_t>(static_cast<size_t>(length), sizeof(inet)));
    std::wstring text;
    IP::SockaddrToText(text, inet);
    return text;
}

// A 16-bit field as it lies in the message, read as a little-endian number.
std::wstring Field16(const unsigned char* p) {
    return std::to_wstring(static_cast<unsigned>(p[0]) | (static_cast<unsigned>(p[1]) << 8));
}

void AppendMessageFields(std::vector<std::wstring>& fields, const unsigned char* message, size_t length) {
    if (length < sizeof(IP::ICMPMessage)) return;
    fields.push_back(std::to_wstring(message[0]));
    fields.push_back(std::to_wstring(message[1]));
    fields.push_back(Field16(message + 4));
    fields.push_back(Field16(message + 6));
}

}  // namespace

EchoLog::EchoLog(std::wstring fileName, const std::vector<std::wstring>& columns) : _file_name(std::move(fileName)) {
    for (const auto& column : columns) _header = _header.empty() ? column : STRING::JoinWithSeparator(_header, L"\t", column);
}

EchoLog::~EchoLog() { Close(); }

std::wstring EchoLog::Path() const {
    std::wstring folder;
    {
        SlimGuard guard(FolderLock());
        folder = FolderSlot();
    }
    if (folder.empty()) return SYSTEM::ProgramFile(_file_name);
    return folder + L"\\" + _file_name;
}

bool EchoLog::Open() {
    CSLock lock(_lock);
    if (_stream) fclose(_stream);
    _stream = _wfopen(Path().c_str(), L"wb");
    if (!_stream) return false;
    const std::string header = STRING::ToAnsi(_header) + "\r\n";
    fwrite(header.data(), 1, header.size(), _stream);
    fflush(_stream);
    return true;
}

void EchoLog::Close() {
    CSLock lock(_lock);
    if (_stream) fclose(_stream);
    _stream = nullptr;
}

bool EchoLog::IsOpen() {
    CSLock lock(_lock);
    return _stream != nullptr;
}

void EchoLog::WriteLine(const std::vector<std::wstring>& fields) {
    std::wstring line;
    for (size_t i = 0; i < fields.size(); ++i) line = i ? STRING::JoinWithSeparator(line, L"\t", fields[i]) : fields[i];
    const std::string bytes = STRING::ToAnsi(line) + "\r\n";
    CSLock lock(_lock);
    if (!_stream) return;
    fwrite(bytes.data(), 1, bytes.size(), _stream);
    fflush(_stream);
}

EchoLog& EchoLog::Requests() {
    static EchoLog log(L"echo_request.log", {L"size", L"destination", L"type", L"code", L"id", L"seq"});
    return log;
}

EchoLog& EchoLog::Replies() {
    static EchoLog log(L"echo_reply.log", {L"size", L"source", L"destination", L"type", L"code", L"id", L"seq"});
    return log;
}

void EchoLog::SetFolder(const std::wstring& folder) {
    SlimGuard guard(FolderLock());
    FolderSlot() = folder;
}

std::vector<std::wstring> RequestLogFields(const sockaddr* destination, int length, const IP::ICMPMessage& message) {
    std::vector<std::wstring> fields{std::to_wstring(sizeof(IP::ICMPMessage)), AddressText(destination, length)};
    AppendMessageFields(fields, reinterpret_cast<const unsigned char*>(&message), sizeof(message));
    return fields;
}

std::vector<std::wstring> ReplyLogFields(int family, const char* data, unsigned length) {
    std::vector<std::wstring> fields{std::to_wstring(length)};
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    size_t offset = 0;
    if (family == AF_INET && length >= 20) {
        // A fixed 20-byte header: options are not looked at.
        for (int at : {12, 16}) {
            sockaddr_in address{};
            address.sin_family = AF_INET;
            std::memcpy(&address.sin_addr, bytes + at, 4);
            fields.push_back(AddressText(reinterpret_cast<const sockaddr*>(&address), sizeof(address)));
        }
        offset = 20;
    }
    AppendMessageFields(fields, bytes + offset, length - offset);
    return fields;
}

void WriteRequestLog4(const sockaddr_in* destination, const IP::ICMPMessage* message) {
    EchoLog::Requests().WriteLine(
        RequestLogFields(reinterpret_cast<const sockaddr*>(destination), sizeof(sockaddr_in), *message));
}

void WriteRequestLog6(const sockaddr_in6* destination, const IP::ICMPMessage* message) {
    EchoLog::Requests().WriteLine(
        RequestLogFields(reinterpret_cast<const sockaddr*>(destination), sizeof(sockaddr_in6), *message));
}

void WriteReplyLog4(const char* data, unsigned length) { EchoLog::Replies().WriteLine(ReplyLogFields(AF_INET, data, length)); }

void WriteReplyLog6(const char* data, unsigned length) { EchoLog::Replies().WriteLine(ReplyLogFields(AF_INET6, data, length)); }

}  // namespace SEARCH
