#pragma once
// Reverse lookups (address to name: DNS, raced against NetBIOS for IPv4) and
// forward lookups (name to addresses), each bounded by a time-out.

#include <winsock2.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/Synchronization.h"
#include "foundation/UniqueHandle.h"
#include "net/DnsQuerier.h"
#include "net/NbtQuery.h"

namespace IP {

// The state of one IPv4 reverse lookup, shared by its caller and its task.
class HostResolverSync {
public:
    // Takes a NetBIOS slot and starts nbtstat, then the PTR query.
    HostResolverSync(const std::wstring& addressText, const std::wstring& queryName);
    ~HostResolverSync();
    HostResolverSync(const HostResolverSync&) = delete;
    HostResolverSync& operator=(const HostResolverSync&) = delete;

    // The first name that NetBIOS or DNS gives within the time-out (+10 ms),
    // "" when DNS answers without names first, on time-out or on stop.
    std::wstring Resolve(DWORD timeoutMs);
    void Stop() { SetEvent(_stop.get()); }

    CriticalSection _lock;
    std::unique_ptr<DnsQuerier> _ptr;
    std::unique_ptr<NbtQuery> _nbt;
    SYSTEM::UniqueHandle _stop{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
};

class HostInfo {
public:
    // family 2 or 23; true when a name was found. Any other family or an
    // address text that does not parse gives false.
    bool ResolveNames(USHORT family, DWORD timeoutMs, std::wstring address);
    // From another thread: stops a running lookup, and every later one, so a
    // cancel that comes just before a lookup starts is not lost.
    void Cancel();

    std::wstring primaryName;
    std::wstring spare;
    bool isLocal = false;

private:
    CriticalSection _lock;  // guards the two references and the flag below
    std::shared_ptr<HostResolverSync> _ipv4;
    std::shared_ptr<DnsQuerier> _ipv6;
    bool _cancelled = false;
};

// What a forward lookup fills.
class AddressResolver {
public:
    std::wstring hostName;
    std::vector<std::wstring> ipv4;
    std::vector<std::wstring> ipv6;
    bool isLocal = false;
};

// One family; true when at least one address of the family was stored (in
// the record's vector of that family, zone suffixes cut). `stop` (an event,
// may be null) set gives the lookup up at once, with nothing found.
bool ResolveHostNameFamily(AddressResolver& record, USHORT family, DWORD timeoutMs, std::wstring name,
                           HANDLE stop = nullptr);
// The same for callers that want only the address texts of one family.
bool ResolveHostNameFamily(const std::wstring& name, USHORT family, DWORD timeoutMs, std::vector<std::wstring>& out);
// IPv4 then IPv6; true when either found an address.
bool ResolveHostName(AddressResolver& record, DWORD timeoutMs, std::wstring name, HANDLE stop = nullptr);

}  // namespace IP
