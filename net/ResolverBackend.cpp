#include "ResolverBackend.h"

#include <ws2tcpip.h>

#include "foundation/UniqueHandle.h"

namespace IP {

namespace {

using GetAddrInfoExCancelFn = INT(WSAAPI*)(LPHANDLE);

// One lookup's state. It stays alive while the platform may still write
// into it: freed by the caller once the call has ended, leaked otherwise.
struct LookupState {
    SYSTEM::UniqueHandle event{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    OVERLAPPED overlapped{};
    ADDRINFOEXW* result = nullptr;
    HANDLE cancel = nullptr;
    std::wstring name;
    ~LookupState() {
        if (result) FreeAddrInfoExW(result);
    }
};

}  // namespace

bool _AddressResolver::Resolve(std::list<std::wstring>& out, USHORT family, DWORD timeoutMs, const std::wstring& name,
                               HANDLE stop) {
    out.clear();
    WSADATA wsa;
    if (WSAStartup(MAKEWORD(2, 0), &wsa) != 0) return false;
    auto* state = new LookupState;
    state->name = name;
    state->overlapped.hEvent = state->event.get();
    ADDRINFOEXW hints{};
    hints.ai_family = family;
    // Overlapped with an event and no completion routine: every system that
    // has the asynchronous form accepts this one.
    INT rc = GetAddrInfoExW(state->name.c_str(), nullptr, NS_ALL, nullptr, &hints, &state->result, nullptr,
                            &state->overlapped, nullptr, &state->cancel);
    if (rc != WSA_IO_PENDING) SetEvent(state->event.get());
    const HANDLE waits[] = {state->event.get(), stop};
    const DWORD woken = WaitForMultipleObjects(stop ? 2 : 1, waits, FALSE, timeoutMs);
    const bool stopped = stop && woken == WAIT_OBJECT_0 + 1;
    bool ended = woken == WAIT_OBJECT_0;
    if (!ended) {
        static const auto cancel = reinterpret_cast<GetAddrInfoExCancelFn>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ws2_32.dll"), "GetAddrInfoExCancel")));
        if (cancel && state->cancel) cancel(&state->cancel);
        ended = WaitForSingleObject(state->event.get(), stopped ? 0 : kCancelWaitMs) == WAIT_OBJECT_0;
    }
    if (ended) {
        for (auto* ai = stopped ? nullptr : state->result; ai; ai = reinterpret_cast<ADDRINFOEXW*>(ai->ai_next)) {
            wchar_t text[65] = {};
            DWORD length = 65;
            if (ai->ai_addr &&
                WSAAddressToStringW(ai->ai_addr, static_cast<DWORD>(ai->ai_addrlen), nullptr, text, &length) == 0)
                out.push_back(text);
        }
        delete state;
    }
    // else: the platform still owns the call; its state is left to it.
    WSACleanup();
    return true;
}

std::list<std::wstring> PlatformResolverBackend::LookupAddresses(USHORT family, DWORD timeoutMs,
                                                                 const std::wstring& name, HANDLE stop) {
    std::list<std::wstring> texts;
    _AddressResolver().Resolve(texts, family, timeoutMs, name, stop);
    return texts;
}

std::unique_ptr<DnsQuerier> PlatformResolverBackend::StartPtrQuery(const std::wstring& queryName) {
    return std::make_unique<DnsQuerier_PTR>(queryName);
}

}  // namespace IP
