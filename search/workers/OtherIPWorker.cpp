#include "search/workers/OtherIPWorker.h"

#include "foundation/Trace.h"

namespace WORKER {

OtherIPWorker::OtherIPWorker(HostAddrMap* map, std::wstring target, USHORT family)
    : _map(map), _target(std::move(target)), _family(family) {}

void OtherIPWorker::exec() {
    if (!_start()) return;
    if (!_map) {
        SetDone();
        return;
    }
    const USHORT other = _family == AF_INET ? AF_INET6 : AF_INET;
    std::wstring mac;
    STRING::WStrVecEx found;
    HostAddrEntry* entry = nullptr;
    try {
        _mac.GetMac(mac, _target, _family);
        if (IsCancelled()) {
            SetDone();
            return;
        }
        entry = &FindOrAddHostAddrEntry(*_map, mac);
        _mac.FindAddrByMac(found, other, L"%02X-%02X-%02X-%02X-%02X-%02X", mac);
    } catch (...) {
        CV_TRACE(L"WORKER::OtherIPWorker::exec", L"別種別IPアドレス取得失敗:" + _target);
        SetDone();
        return;
    }
    if (!IsCancelled()) {
        // One empty text records that the other family was asked and had none.
        if (found.empty()) found.push_back(L"");
        CSLock hold(entry->lock);
        auto& list = other == AF_INET6 ? entry->ipv6_list : entry->ipv4_list;
        list.insert(list.end(), found.begin(), found.end());
    }
    SetDone();
}

}  // namespace WORKER
