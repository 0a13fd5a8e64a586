#include "NameResolution.h"

#include <future>

#include "net/IPAddrConverter.h"
#include "net/ResolverBackend.h"

namespace IP {

HostResolverSync::HostResolverSync(const std::wstring& addressText, const std::wstring& queryName) {
    _nbt = std::make_unique<NbtQuery>(addressText);
    _ptr = CreatePtrQuery(queryName);
}

HostResolverSync::~HostResolverSync() {
    _ptr.reset();
    _nbt.reset();
}

std::wstring HostResolverSync::Resolve(DWORD timeoutMs) {
    const ULONGLONG start = GetTickCount64();
    for (;;) {
        std::wstring name = _nbt->_parse_name();
        if (!name.empty()) return name;
        if (_ptr->Wait(0)) {
            auto names = _ptr->GetResult();
            return names.empty() ? std::wstring() : names.front();
        }
        Sleep(10);
        if (WaitForSingleObject(_stop.get(), 0) == WAIT_OBJECT_0) {
            _nbt->WaitCommand();
            _ptr->Cancel();
            return std::wstring();
        }
        if (GetTickCount64() - start >= static_cast<ULONGLONG>(timeoutMs) + 10) return std::wstring();
    }
}

bool HostInfo::ResolveNames(USHORT family, DWORD timeoutMs, std::wstring address) {
    primaryName.clear();
    isLocal = false;
    std::list<std::wstring> names;
    SOCKADDR_INET sa;
    if (family != AF_INET && family != AF_INET6) return false;
    if (!TextToSockaddr(family, sa, address)) return false;
    if (family == AF_INET6) {
        std::shared_ptr<DnsQuerier> query(CreatePtrQuery(MakeIp6ArpaName(sa.Ipv6.sin6_addr)));
        {
            CSLock lock(_lock);
            _ipv6 = query;
            if (_cancelled) query->Cancel();
        }
        query->Wait(timeoutMs);
        names = query->GetResult();
        CSLock lock(_lock);
        _ipv6.reset();
    } else {
        auto sync = std::make_shared<HostResolverSync>(address, MakeInAddrArpaName(sa.Ipv4.sin_addr.S_un.S_addr));
        {
            CSLock lock(_lock);
            _ipv4 = sync;
            if (_cancelled) sync->Stop();
        }
        auto task = std::async(std::launch::async, [sync, timeoutMs] { return sync->Resolve(timeoutMs); });
        names = sync->_ptr->GetResult();
        if (names.empty() || names.front().empty()) names.push_front(task.get());
        else task.wait();
        CSLock lock(_lock);
        _ipv4.reset();
    }
    isLocal = IPAddrConverter(address, PAD_NONE).IsLocalAddress();
    if (!names.empty() && !names.front().empty()) {
        primaryName = names.front();
        return true;
    }
    return false;
}

void HostInfo::Cancel() {
    CSLock lock(_lock);
    _cancelled = true;
    if (_ipv4) _ipv4->Stop();
    if (_ipv6) _ipv6->Cancel();
}

bool ResolveHostNameFamily(AddressResolver& record, USHORT family, DWORD timeoutMs, std::wstring name, HANDLE stop) {
    record.isLocal = false;
    std::list<std::wstring> texts = CurrentResolverBackend()->LookupAddresses(family, timeoutMs, name, stop);
    if (texts.empty()) return false;
    auto& out = family == AF_INET ? record.ipv4 : record.ipv6;
    out.clear();
    for (const auto& text : texts) {
        std::wstring cut = text.substr(0, text.find(L'%'));
        IPAddrConverter addr(cut, PAD_NONE);
        if (addr.IsValid() && addr.GetFamily() == family) out.push_back(cut);
    }
    if (!out.empty()) record.isLocal = IPAddrConverter(out.front(), PAD_NONE).IsLocalAddress();
    return !out.empty();
}

bool ResolveHostNameFamily(const std::wstring& name, USHORT family, DWORD timeoutMs, std::vector<std::wstring>& out) {
    AddressResolver record;
    const bool found = ResolveHostNameFamily(record, family, timeoutMs, name);
    out = family == AF_INET ? record.ipv4 : record.ipv6;
    return found;
}

bool ResolveHostName(AddressResolver& record, DWORD timeoutMs, std::wstring name, HANDLE stop) {
    record.hostName = name;
    record.ipv4.clear();
    record.ipv6.clear();
    const bool v4 = ResolveHostNameFamily(record, AF_INET, timeoutMs, name, stop);
    const bool v4Local = v4 && record.isLocal;
    // A lookup stopped during IPv4 does not go on to IPv6.
    const bool stopped = stop && WaitForSingleObject(stop, 0) == WAIT_OBJECT_0;
    const bool v6 = !stopped && ResolveHostNameFamily(record, AF_INET6, timeoutMs, name, stop);
    if (!v6 && v4Local) record.isLocal = true;
    return v4 || v6;
}

}  // namespace IP
