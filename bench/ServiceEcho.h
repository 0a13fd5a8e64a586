#pragma once
// A sender for the ceiling measurements: one IcmpSendEcho handle and reply
// buffer per thread; true when the echo was answered.

#include <winsock2.h>
#include <iphlpapi.h>
#include <icmpapi.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <vector>

inline std::function<bool(ULONG)> ServiceEchoSender(DWORD timeoutMs) {
    std::shared_ptr<void> handle(IcmpCreateFile(), IcmpCloseHandle);
    auto reply = std::make_shared<std::vector<BYTE>>(sizeof(ICMP_ECHO_REPLY) + 8 + 8);
    return [handle, reply, timeoutMs](ULONG a) {
        char data[8] = "corvale";
        IP_OPTION_INFORMATION options{};
        options.Ttl = 64;
        DWORD n = IcmpSendEcho(handle.get(), a, data, sizeof(data), &options, reply->data(),
                               static_cast<DWORD>(reply->size()), timeoutMs);
        return n > 0 && reinterpret_cast<ICMP_ECHO_REPLY*>(reply->data())->Status == IP_SUCCESS;
    };
}
