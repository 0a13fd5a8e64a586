#include "UpdateHostWorker.h"

#include "foundation/MacVendorInfo.h"
#include "foundation/StringUtil.h"
#include "foundation/Trace.h"
#include "net/IPAddrConverter.h"
#include "net/LookupTimeouts.h"
#include "net/NameResolution.h"
#include "search/workers/MacWorker.h"

namespace WORKER {

namespace {

std::wstring JoinTexts(const std::vector<std::wstring>& items) {
    std::wstring text;
    for (const auto& item : items) text += (text.empty() ? L"" : L",") + item;
    return text;
}

}  // namespace

UpdateHostWorker::UpdateHostWorker(FieldWriter writer, std::vector<std::wstring> hosts, std::vector<std::wstring> ipv4,
                                   std::vector<std::wstring> ipv6, std::vector<std::wstring> macs)
    : _writer(std::move(writer)),
      _hosts(std::move(hosts)),
      _ipv4(std::move(ipv4)),
      _ipv6(std::move(ipv6)),
      _macs(std::move(macs)) {}

void UpdateHostWorker::Cancel() {
    cancelRequest = true;
    Worker_Base::Cancel();
}

void UpdateHostWorker::GetHostByIpVec(NameMap& names, const std::vector<std::wstring>& addresses, int flag) {
    for (const auto& text : addresses) {
        if (cancelRequest) return;
        IP::IPAddr addr(text, IP::PAD_NONE);
        if (!addr.IsValid()) continue;
        IP::HostInfo info;
        const std::wstring plain = addr.ToPaddedText(IP::PAD_NONE);
        if (!info.ResolveNames(flag == 0 ? AF_INET : AF_INET6, IP::GetReverseLookupTimeout(), plain)) continue;
        std::wstring name = info.primaryName;
        if (info.isLocal) name = name.substr(0, name.find(L'.'));
        CV_TRACE(L"WORKER::UpdateHostWorker::GetHostByIpVec", plain + L" : " + name);
        auto& entry = names[name];
        (flag == 0 ? entry.first : entry.second).push_back(plain);
        CV_TRACE(L"WORKER::UpdateHostWorker::GetHostByIpVec", L"push end");
    }
    CV_TRACE(L"WORKER::UpdateHostWorker::GetHostByIpVec", L"GetHostByIpVec end");
}

void UpdateHostWorker::GetIpByMultiMac(HostAddrMap& macs, int flag) {
    const USHORT family = flag == 0 ? AF_INET : AF_INET6;
    for (auto& [key, entry] : macs) {
        CV_TRACE(L"WORKER::UpdateHostWorker::GetIpByMultiMac", L"対象MAC:" + entry.mac);
        IP::MacInfo::AddrMap found;
        found.macText = entry.mac;
        _macInfo.MapAddrsByMac(found);
        auto& target = flag == 0 ? entry.ipv4_list : entry.ipv6_list;
        for (const auto& address : found.addrs[family]) {
            if (IP::IsLoopbackText(address, family)) continue;
            target.push_back(address);
            CV_TRACE(L"WORKER::UpdateHostWorker::GetIpByMultiMac", L"IPアドレス取得成功:" + address);
        }
    }
}

void UpdateHostWorker::_names_of(HostAddrMap& macs, NameMap& names, std::map<std::wstring, std::wstring>& addrNames,
                                 bool setName) {
    std::vector<std::wstring> order;
    for (auto& [key, entry] : macs) {
        GetHostByIpVec(names, entry.ipv4_list, 0);
        GetHostByIpVec(names, entry.ipv6_list, 1);
    }
    _check_cancel();
    if (setName && !names.empty()) hostName = names.begin()->first;
    for (const auto& [name, lists] : names) {
        for (const auto& a : lists.first) addrNames.emplace(a, name);
        for (const auto& a : lists.second) addrNames.emplace(a, name);
    }
}

void UpdateHostWorker::_mac_search(HostAddrMap& macs, NameMap& names, bool setName) {
    for (int flag = 0; flag < 2; ++flag) {
        for (const auto& mac : _macs) {
            if (macs.count(mac)) continue;
            HostAddrEntry& entry = macs[mac];
            entry.mac = mac;
            entry.vendor = SYSTEM::LoadMacVendorMap(mac)->Vendor();
        }
        GetIpByMultiMac(macs, flag);
        _check_cancel();
    }
    std::map<std::wstring, std::wstring> addrNames;
    _names_of(macs, names, addrNames, setName);
    addressNames = std::move(addrNames);
}

void UpdateHostWorker::_ip_search(HostAddrMap& macs, NameMap& names, const std::vector<std::wstring>& a4,
                                  const std::vector<std::wstring>& a6, bool setName) {
    std::vector<std::wstring> u4, u6;
    STRING::MergeUnique(u4, a4);
    STRING::MergeUnique(u6, a6);
    for (const auto& a : u4) {
        if (cancelRequest) break;
        MacWorker(&macs, a, AF_INET).exec();
    }
    for (const auto& a : u6) {
        if (cancelRequest) break;
        MacWorker(&macs, a, AF_INET6).exec();
    }
    _check_cancel();
    if (macs.empty()) {
        HostAddrEntry& entry = macs[L""];
        entry.ipv4_list.assign(u4.begin(), u4.end());
        entry.ipv6_list.assign(u6.begin(), u6.end());
    } else if (u4.empty() != u6.empty()) {
        GetIpByMultiMac(macs, u4.empty() ? 0 : 1);
    }
    std::map<std::wstring, std::wstring> addrNames;
    _names_of(macs, names, addrNames, setName);
    addressNames = std::move(addrNames);
}

void UpdateHostWorker::exec() {
    if (!_start()) return;
    HostAddrMap macs;
    NameMap names;
    try {
        if (!_macs.empty()) {
            _mac_search(macs, names, true);
        } else if (!_ipv4.empty() || !_ipv6.empty()) {
            _ip_search(macs, names, _ipv4, _ipv6, true);
        } else if (!_hosts.empty()) {
            std::vector<std::wstring> lists[2];
            const USHORT families[2] = {AF_INET, AF_INET6};
            for (int i = 0; i < 2; ++i) {
                for (const auto& host : _hosts) {
                    std::vector<std::wstring> found;
                    IP::ResolveHostNameFamily(host, families[i], IP::GetForwardLookupTimeout(), found);
                    STRING::MergeUnique(lists[i], found);
                }
                _check_cancel();
                if (_writer) _writer(i == 0 ? 3160 : 3170, JoinTexts(lists[i]));
            }
            _ip_search(macs, names, lists[0], lists[1], false);
            // The host keeps the name it was found by.
            hostName = _hosts.front();
        } else {
            return;
        }
        macMap = std::move(macs);
    } catch (const Stopped&) {
        cancelled = true;
    }
}

}  // namespace WORKER
