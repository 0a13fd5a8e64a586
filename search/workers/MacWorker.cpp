#include "search/workers/MacWorker.h"

#include "foundation/MacVendorInfo.h"
#include "foundation/Trace.h"
#include "results/SearchResultRow.h"
#include "settings/DisplayItems.h"

namespace WORKER {

MacWorker::MacWorker(RESULTLIST::SearchResultRow* row, HostAddrMap* map, std::wstring target, USHORT family)
    : _map(map), _target(std::move(target)), _family(family), _row(row) {}

MacWorker::MacWorker(HostAddrMap* map, std::wstring target, USHORT family)
    : MacWorker(nullptr, map, std::move(target), family) {}

void MacWorker::exec() {
    if (!_start()) return;
    std::wstring mac;
    try {
        _mac.GetMac(mac, _target, _family);
    } catch (...) {
        mac.clear();
        CV_TRACE(L"WORKER::MacWorker::exec", L"MACアドレス取得失敗:" + _target);
    }
    if (IsCancelled()) {
        SetDone();
        return;
    }
    std::wstring vendor, mark;
    if (!mac.empty()) {
        auto info = SYSTEM::LoadMacVendorMap(mac);
        vendor = info->Vendor();
        if (info->IsVirtualMachine()) mark = L"○";
    }
    // An address without a MAC is filed under the empty MAC.
    // Without a map of the caller's, the row alone receives the texts.
    HostAddrMap local;
    bool created = false;
    HostAddrEntry& entry = FindOrAddHostAddrEntry(_map ? *_map : local, mac, &created);
    if (created) {
        {
            CSLock hold(entry.lock);
            entry.vendor = vendor;
            entry.virtual_mark = mark;
        }
        if (_row) {
            const std::pair<DispItemID, const std::wstring*> cells[] = {
                {DispItemID::MAC, &mac}, {DispItemID::MAKER, &vendor}, {DispItemID::VIRTUAL, &mark}};
            for (const auto& [column, text] : cells)
                if (auto* cell = _row->Cell(static_cast<int>(column))) cell->SetValue(*text);
        }
    }
    {
        CSLock hold(entry.lock);
        (_family == AF_INET ? entry.ipv4_list : entry.ipv6_list).push_back(_target);
    }
    SetDone();
}

}  // namespace WORKER
