#pragma once
// Where name lookups go: the system's resolver, or recorded answers in tests.

#include <winsock2.h>
#include <windows.h>

#include <list>
#include <memory>
#include <string>

#include "net/DnsQuerier.h"
#include "foundation/ServiceSlot.h"

namespace IP {

class ResolverBackend {
public:
    virtual ~ResolverBackend() = default;
    // The address texts a host name has in one family, in the resolver's
    // order; empty when the lookup failed, ran over the time-out or was
    // stopped: `stop` (an event, may be null) set gives the lookup up at once.
    virtual std::list<std::wstring> LookupAddresses(USHORT family, DWORD timeoutMs, const std::wstring& name,
                                                    HANDLE stop) = 0;
    // A PTR query for the name, already running.
    virtual std::unique_ptr<DnsQuerier> StartPtrQuery(const std::wstring& queryName) = 0;
};

// The system's resolver: GetAddrInfoExW (overlapped, with an event) and
// DnsQueryEx.
class PlatformResolverBackend : public ResolverBackend {
public:
    std::list<std::wstring> LookupAddresses(USHORT family, DWORD timeoutMs, const std::wstring& name,
                                            HANDLE stop) override;
    std::unique_ptr<DnsQuerier> StartPtrQuery(const std::wstring& queryName) override;
};

// The name lookups every caller uses: the platform's unless a test put others in.
using ResolverBackendSlot = SYSTEM::ServiceSlot<ResolverBackend, PlatformResolverBackend>;
inline std::shared_ptr<ResolverBackend> CurrentResolverBackend() { return ResolverBackendSlot::Current(); }

// One GetAddrInfoExW call in flight. Waits after a cancel are bounded: when
// the platform does not end the call, its state is left alive rather than
// freed under it. A stop does not wait for the platform at all.
class _AddressResolver {
public:
    static constexpr DWORD kCancelWaitMs = 5000;
    // False (with `out` empty) when WinSock does not start.
    bool Resolve(std::list<std::wstring>& out, USHORT family, DWORD timeoutMs, const std::wstring& name,
                 HANDLE stop = nullptr);
};

}  // namespace IP
