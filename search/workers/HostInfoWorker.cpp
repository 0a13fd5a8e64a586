#include "search/workers/HostInfoWorker.h"

#include <map>
#include <memory>
#include <set>
#include <string>

#include "foundation/MacVendorInfo.h"
#include "foundation/ScopeExit.h"
#include "foundation/Trace.h"
#include "net/MacInfo.h"
#include "net/NameResolution.h"
#include "search/workers/MacWorker.h"

namespace WORKER {

namespace {

constexpr DWORD kNameLookupMs = 3000;
constexpr const wchar_t* kMacFormat = L"%02X-%02X-%02X-%02X-%02X-%02X";

using AddressSets = std::map<USHORT, std::set<std::wstring>>;

}  // namespace

HostInfoWorker::HostInfoWorker(const NtwkHostInfo& host, Callback callback)
    : _host(host), _callback(std::move(callback)) {}

void HostInfoWorker::Cancel() {
    CSLock hold(_lock);
    Worker_Base::Cancel();
}

void HostInfoWorker::exec() {
    if (!_start()) return;
    SYSTEM::ScopeExit done([this] { SetDone(); });
    if (IsCancelled()) return;

    // MAC text -> family -> address texts.
    std::map<std::wstring, AddressSets> hosts;
    if (!_host.mac.empty()) hosts[_host.mac];
    // Files an address under the MAC that it has now (the empty MAC when
    // none is known).
    auto attach = [&](const std::wstring& address, USHORT family) {
        HostAddrMap found;
        MacWorker worker(&found, address, family);
        worker.exec();
        for (const auto& item : found) hosts[item.first][family].insert(address);
    };

    IP::MacInfo macs;
    for (USHORT family : {USHORT(AF_INET), USHORT(AF_INET6)}) {
        if (IsCancelled()) return;
        if (!_host.host.empty()) {
            std::vector<std::wstring> addresses;
            IP::ResolveHostNameFamily(_host.host, family, kNameLookupMs, addresses);
            for (const auto& address : addresses) attach(address, family);
        }
        for (auto& [mac, sets] : hosts) {
            if (mac.empty()) continue;
            STRING::WStrVecEx addresses;
            try {
                macs.FindAddrByMac(addresses, family, kMacFormat, mac);
            } catch (...) {
                CV_TRACE(L"WORKER::HostInfoWorker::exec", L"MACアドレス検索失敗:" + mac);
            }
            sets[family].insert(addresses.begin(), addresses.end());
        }
    }
    if (!_host.ipv4.empty()) attach(_host.ipv4, AF_INET);
    if (!_host.ipv6.empty()) attach(_host.ipv6, AF_INET6);
    if (IsCancelled()) return;

    std::vector<std::unique_ptr<NtwkHostInfo>> records;
    for (auto& [mac, sets] : hosts) {
        std::wstring vendor, mark;
        if (!mac.empty()) {
            auto info = SYSTEM::LoadMacVendorMap(mac);
            vendor = info->Vendor();
            if (info->IsVirtualMachine()) mark = L"○";
        }
        std::set<std::wstring>& v4 = sets[AF_INET];
        std::set<std::wstring>& v6 = sets[AF_INET6];
        if (v4.empty()) v4.insert(L"");
        if (v6.empty()) v6.insert(L"");
        for (const auto& ipv4 : v4)
            for (const auto& ipv6 : v6) {
                auto record = std::make_unique<NtwkHostInfo>(_host);
                record->ipv4 = ipv4;
                record->ipv6 = ipv6;
                record->mac = mac;
                record->vendor = vendor;
                record->virtual_mark = mark;
                records.push_back(std::move(record));
            }
    }
    std::vector<NtwkHostInfo*> batch;
    for (const auto& record : records) batch.push_back(record.get());
    if (_callback) _callback(batch);
}

}  // namespace WORKER
