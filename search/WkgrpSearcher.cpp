#include "search/WkgrpSearcher.h"

#include <map>

#include "foundation/ScopeExit.h"
#include "foundation/TimeText.h"
#include "foundation/Trace.h"
#include "net/IPAddrConverter.h"
#include "net/NetQueries.h"
#include "net/PortProbe.h"
#include "results/SearchResultList.h"
#include "results/SearchResultRow.h"
#include "results/SearchTarget.h"
#include "search/HostCacheManager.h"
#include "search/PropertyText.h"
#include "search/workers/HostDiscoveryWorker.h"
#include "search/workers/HostEnumWorker.h"
#include "search/workers/HostInfoWorker.h"
#include "search/workers/IEWorker.h"
#include "search/workers/ServerInfoWorker.h"
#include "search/workers/WkstaInfoWorker.h"
#include "search/workers/WkstaUserWorker.h"
#include "search/RowCells.h"
#include "settings/DisplayItems.h"

using RESULTLIST::SearchResultList;
using RESULTLIST::SearchResultRow;

namespace {

using namespace ROWCELL;


SearchResultList* ListOf(const WkgrpSearchArgs& args) {
    if (args.list) return args.list;
    return args.window ? args.window->List() : nullptr;
}

}  // namespace

std::wstring HostKindText(const WORKER::NtwkHostInfo& host) {
    const std::wstring& address = host.ipv4.empty() ? host.ipv6 : host.ipv4;
    if (!address.empty()) {
        IP::IPAddrConverter converter(address, IP::PAD_NONE);
        if (converter.IsValid() && converter.IsLocalAddress()) return L"LocalHost";
    }
    return host.is_computer ? L"RemoteHost" : L"NetWorkDevice";
}

WkgrpSearcherBase::WkgrpSearcherBase(const WkgrpSearchArgs& args)
    : Searcher(args.window, static_cast<unsigned>(args.threadMax > 0 ? args.threadMax : 1), args.dialog),
      _args(args) {
    _args.list = ListOf(args);
}

void WkgrpSearcherBase::_status(const std::wstring& text) {
    if (dialog) dialog->PostStatusText(text);
}

void WkgrpSearcherBase::_step_upper() {
    if (dialog && dialog->Upper()) dialog->Upper()->StepIt();
}

void WkgrpSearcherBase::_post_host_info(const WORKER::NtwkHostInfo& host) {
    if (dialog) {
        if (auto lower = dialog->Lower()) {
            const long long range = static_cast<long long>(lower->GetRange()) + 1;
            if (range <= INT32_MAX) lower->SetRange(static_cast<int32_t>(range));
        }
    }
    Post(new WORKER::HostInfoWorker(host, [this](const std::vector<WORKER::NtwkHostInfo*>& records) {
        _event_update(records);
    }));
}

void WkgrpSearcherBase::_event_update(const std::vector<WORKER::NtwkHostInfo*>& records) {
    SearchResultList* list = _args.list;
    std::vector<std::unique_ptr<SearchResultRow>> rows;
    const WORKER::NtwkHostInfo* chosen = nullptr;
    for (const WORKER::NtwkHostInfo* record : records) {
        CSLock lock(*_rows);
        if (IsCancelled()) break;
        if (!list || record->mac.empty()) continue;
        std::map<int, std::wstring> key;
        if (Shown(list, kMAC)) key[kMAC] = record->mac;
        if (Shown(list, kIPV4)) key[kIPV4] = record->ipv4;
        if (Shown(list, kIPV6)) key[kIPV6] = record->ipv6;
        std::unique_ptr<SearchResultRow> row = key.empty() ? nullptr : list->FindRow(key);
        if (row) {
            if (!_args.overwrite) continue;
            if (!record->host.empty() && CellText(row.get(), kNET).empty()) SetCell(row.get(), kNET, record->host);
            if (!record->domain.empty() && CellText(row.get(), kDOMAIN).empty())
                SetCell(row.get(), kDOMAIN, record->domain);
            SetCell(row.get(), kMAKER, record->vendor);
            SetCell(row.get(), kVIRTUAL, record->virtual_mark);
            SetCell(row.get(), kHTYPE, HostKindText(*record));
            if (!record->host.empty()) {
                rows.push_back(std::move(row));
                chosen = record;
            }
        } else {
            row = list->AddRow(kMAC, record->mac);
            if (!row) continue;
            SetCell(row.get(), kIPV4, record->ipv4);
            SetCell(row.get(), kIPV6, record->ipv6);
            SetCell(row.get(), kMAKER, record->vendor);
            SetCell(row.get(), kVIRTUAL, record->virtual_mark);
            SetCell(row.get(), kNET, record->host);
            SetCell(row.get(), kDOMAIN, record->domain);
            SetCell(row.get(), kHTYPE, HostKindText(*record));
            rows.push_back(std::move(row));
            if (!chosen && !record->host.empty()) chosen = record;
        }
    }
    if (!IsCancelled() && !rows.empty() && chosen) {
        std::vector<SearchResultRow*> targets;
        for (auto& row : rows) targets.push_back(row.get());
        _gather(*chosen, targets);
    }
    const std::wstring now = SYSTEM::GetLocalTimeText(L"%d/%02d/%02d %02d:%02d:%02d");
    for (auto& row : rows) SetCell(row.get(), kDATE, now);
    if (!IsCancelled()) {
        CV_TRACE(L"WkgrpSearcherBase::_event_update", L"進捗ダイアログ(2)を更新");
        if (dialog && dialog->Lower()) dialog->Lower()->StepIt();
    }
}

void WkgrpSearcherBase::_gather(const WORKER::NtwkHostInfo& host, const std::vector<SearchResultRow*>& rows) {
    _status(L"情報取得中…");
    const std::wstring& address = host.ipv4.empty() ? host.ipv6 : host.ipv4;
    if (address.empty()) return;
    IP::IPAddrConverter converter(address, IP::PAD_NONE);
    if (!converter.IsValid()) return;
    const USHORT family = converter.GetFamily();
    if (family != AF_INET && family != AF_INET6) return;
    IP::PortProbe probe(address, {135, 445, 139});
    probe.addr = converter.GetSockaddr();  // the address itself, not what its text resolves to
    bool reachable = false;
    for (unsigned short port : probe.ports) {
        if (IsCancelled()) return;
        if (probe.Connect(port)) {
            reachable = true;
            break;
        }
    }
    if (!reachable || rows.empty()) return;

    WORKER::WkstaUserWorker user(host.host, rows.front());
    WORKER::WkstaInfoWorker info(host.host, rows.front());
    WORKER::ServerInfoWorker server(host.host, rows.front());
    WORKER::IEWorker browser(host.host, rows.front());
    WORKER::RowQueryWorker* queries[] = {&user, &info, &server, &browser};
    for (WORKER::RowQueryWorker* query : queries) {
        for (size_t i = 1; i < rows.size(); ++i) query->AddRow(rows[i]);
        if (IsCancelled()) return;
        query->exec();
    }
}

void WnfWkgrpSearcher::start() {
    static const wchar_t* const kName = L"WnfWkgrpSearcher::start";
    _root.dwScope = RESOURCE_GLOBALNET;
    _root.dwType = RESOURCETYPE_ANY;
    _root.dwDisplayType = RESOURCEDISPLAYTYPE_DOMAIN;
    _root.dwUsage = RESOURCEUSAGE_CONTAINER;
    _root.lpRemoteName = _args.group.empty() ? nullptr : _args.group.data();
    _root.lpProvider = _args.provider.data();

    // In the worker list like every other job: it is deleted only after
    // the pool has ended.
    auto* enumeration = new WORKER::HostEnumWorker(
        pool.get(), &_root, [this](const WORKER::NtwkHostInfo& host) { _post_host_info(host); }, {});

    CV_TRACE(kName, L"進捗ダイアログ(1)を更新");
    _status(L"ホスト検索開始");
    _step_upper();

    Post(enumeration);
    if (!_args.enumDeviceNames) {
        enumeration->Wait(INFINITE);
        WaitAll();
    } else if (!_args.useDeviceCache) {
        {
            WsdWkgrpSearcher nested(_args, this);
            {
                CSLock lock(_nested_lock);
                _nested = &nested;
            }
            SYSTEM::ScopeExit unlink([this] {
                CSLock lock(_nested_lock);
                _nested = nullptr;
            });
            if (IsCancelled()) nested.Cancel();
            nested.start();
            nested.WaitAll();
        }
        enumeration->Wait(INFINITE);
    } else {
        enumeration->Wait(INFINITE);
        for (const auto& device : HostCacheManager::GetAll()) {
            if (IsCancelled()) break;
            _post_host_info(*device);
        }
        WaitAll();
    }

    _step_upper();
    _status(L"ホスト検索終了");
    CV_TRACE(kName, L"進捗ダイアログ(1)を更新");
}

void WnfWkgrpSearcher::Cancel() {
    Searcher::Cancel();
    CSLock lock(_nested_lock);
    if (_nested) _nested->Cancel();
}

WsdWkgrpSearcher::WsdWkgrpSearcher(const WkgrpSearchArgs& args, WnfWkgrpSearcher* outer)
    : WkgrpSearcherBase(args), _outer(outer) {
    if (_outer) _rows = &_outer->RowLock();
}

void WsdWkgrpSearcher::start() {
    static const wchar_t* const kName = L"WsdWkgrpSearcher::start";
    if (_args.deviceCache) _args.deviceCache->SetFilled(false);
    if (IsCancelled() || (_outer && _outer->IsCancelled())) return;
    HostCacheManager::Init();
    CV_TRACE(kName, L"ホスト検索 開始");
    if (dialog) {
        if (auto upper = dialog->Upper()) {
            upper->SetRange(3);
            upper->StepIt();
        }
        if (auto lower = dialog->Lower()) lower->SetRange(1);
    }
    _status(L"ホスト検索開始");

    SYSTEM::ScopeExit finish([this] {
        if (IsCancelled() || (_outer && _outer->IsCancelled())) return;
        CV_TRACE(kName, L"ホスト検索終了 終了");
        _step_upper();
        _status(L"ホスト検索終了");
        if (_args.deviceCache) _args.deviceCache->SetFilled(true);
    });

    auto* discovery = new WORKER::HostDiscoveryWorker(
        [this](IPropertyStore* store) { _discovered(store); },
        [this] {
            if (_args.enumDeviceNames && _args.timedOut) *_args.timedOut = 1;
        },
        [this] { _step_upper(); }, static_cast<uint32_t>(_args.wsdTimeoutMs > 0 ? _args.wsdTimeoutMs : 0));
    Post(discovery);

    IP::JoinInfo join;
    if (!join.computerName.empty()) {
        WORKER::NtwkHostInfo self;
        self.host = join.computerName;
        self.domain = join.workgroup;
        self.is_computer = true;
        if (_outer) _outer->WaitAll();
        _post_host_info(self);
    }

    discovery->Wait(INFINITE);
    WaitAll();
    if (_args.list) _args.list->ClearHiddenColumns();
}

void WsdWkgrpSearcher::_discovered(IPropertyStore* store) {
    if (_outer) _outer->WaitAll();
    if (IsCancelled() || (_outer && _outer->IsCancelled())) {
        CV_TRACE(L"WsdWkgrpSearcher::_discovered", L"ホスト検索 キャンセル");
        return;
    }
    std::shared_ptr<WORKER::NtwkHostInfo> host = HostFromPropertyStore(store);
    if (!host) return;
    if (host->is_computer) {
        _post_host_info(*host);
        return;
    }
    HostCacheManager::Add(*host);
    if (_args.enumDeviceNames) _post_host_info(*host);
}
