#include "search/Search.h"

#include "foundation/ProgramState.h"
#include "foundation/ScopeExit.h"
#include "foundation/Trace.h"
#include "net/IPAddrConverter.h"
#include "net/IPAddressScopeFactory.h"
#include "net/LookupTimeouts.h"
#include "net/NameResolution.h"
#include "results/SearchResultList.h"
#include "results/SearchTarget.h"
#include "search/IcmpEchoSearcher.h"
#include "search/PingSearchSettings.h"
#include "search/SearchThread.h"
#include "search/TracertSearcher.h"
#include "search/WkgrpSearcher.h"
#include "settings/SelConf.h"
#include "settings/SettingKeys.h"

namespace {

HWND OwnerOf(RESULTLIST::SearchTarget* target) { return target ? target->MdiChildHandle() : nullptr; }

// A search thread as the work behind the progress: its searcher is made
// with the progress sink once the progress is shown, and the thread's end
// (every worker done, the searcher gone) ends the progress.
class SearchThreadWork : public PROGRESS::Work {
public:
    using MakeSearcher = std::function<std::unique_ptr<Searcher>(std::shared_ptr<PROGRESS::Sink>)>;
    SearchThreadWork(const wchar_t* name, MakeSearcher make) : _name(name), _make(std::move(make)) {}

    void Start(std::shared_ptr<PROGRESS::Sink> sink, std::function<void()> done) override {
        _thread = std::make_shared<SearchThread>(_make(std::move(sink)));
        _thread->start([name = _name, done = std::move(done)] {
            CV_TRACE(name, L"進捗ダイアログを閉じる");
            done();
        });
    }
    void Cancel() override {
        if (_thread) _thread->Cancel();
    }
    // Joins the search thread: no worker of the search runs any more.
    void Join() { _thread.reset(); }

private:
    const wchar_t* _name;
    MakeSearcher _make;
    std::shared_ptr<SearchThread> _thread;
};

const wchar_t* const kPingStart = L"`anonymous-namespace'::SearchPing::Start";

// The ping search: an IPv4 sweep over the remaining ranges, or an IPv6
// sweep over the known addresses inside them. Its searcher shows the
// progress itself; no search thread is needed.
class SearchPing : public Search {
public:
    SearchPing(const SelConf& conf, const SEARCH::Services& services)
        : _settings(MakePingSearchSettings(conf)), _services(services) {}
    int GetIpType() override { return _settings.ipType; }
    int GetSearchType() override { return FINDTYPE_PING; }
    bool IsAddResult() override { return _settings.addResult; }
    bool Start(RESULTLIST::SearchTarget* window) override;

private:
    template <class T>
    bool _sweep(const T& source);

    PingSearchSettings _settings;
    SEARCH::Services _services;
};

template <class T>
bool SearchPing::_sweep(const T& source) {
    // Destroyed here, on the main thread, once the sweep has ended.
    auto searcher = std::make_shared<IcmpEchoSearcher<T>>(source, _settings, _services);
    if constexpr (std::is_same_v<T, in_addr>)
        searcher->scope = PingScopeV4(_settings.ranges);
    else
        searcher->scope = PingScopeV6(_settings.ranges);
    searcher->start();
    return !searcher->IsCancelled();
}

bool SearchPing::Start(RESULTLIST::SearchTarget* window) {
    _settings.resultWindow = window;
    CV_TRACE(kPingStart, L"検索対象を準備");
    bool finished = false;
    if (_settings.ipType == IPTYPE_IPV6) {
        in6_addr any{};  // the unspecified address
        finished = _sweep(any);
    } else {
        in_addr any{};
        finished = _sweep(any);
    }
    CV_TRACE(kPingStart, L"終了");
    return finished;
}

const wchar_t* const kRouteStart = L"`anonymous-namespace'::SearchRoute::Start";

// The route search: one hop after the other towards the target, on a
// search thread, while the progress is shown here.
class SearchRoute : public Search {
public:
    SearchRoute(const SelConf& conf, const SEARCH::Services& services)
        : _ttl(conf.TracertTTL()->Value()), _timeout(conf.TracertTimeOut()->Value()),
          _threads(conf.ThreadMax()->Value()), _text(conf.ToAddress()->Value()),
          _family(ResolveRouteTarget(_text).si_family), _dns(conf.TracertDNS()->Value()),
          _unattended(SYSTEM::IsUnattended()), _progress(services.Progress()) {}
    int GetIpType() override { return _family == AF_INET ? IPTYPE_IPV4 : IPTYPE_IPV6; }
    int GetSearchType() override { return FINDTYPE_ROUTE; }
    bool IsAddResult() override { return false; }
    bool Start(RESULTLIST::SearchTarget* window) override;

private:
    int32_t _ttl;
    int32_t _timeout;
    int32_t _threads;
    std::wstring _text;
    int32_t _family;
    bool _dns;
    bool _unattended;
    std::shared_ptr<PROGRESS::Runner> _progress;
};

bool SearchRoute::Start(RESULTLIST::SearchTarget* window) {
    CV_TRACE(kRouteStart, L"進捗ダイアログ生成");
    std::wstring destination;
    IP::SockaddrToText(destination, ResolveRouteTarget(_text));
    // An IPv6 echo needs a source address: the unspecified one lets the
    // system choose.
    const std::wstring source = _family == AF_INET6 ? L"::" : L"";
    SearchThreadWork work(kRouteStart, [this, window, destination, source](std::shared_ptr<PROGRESS::Sink> sink) {
        CV_TRACE(kRouteStart, L"ルート検索開始");
        if (window && window->List())
            window->List()->ipType = _family == AF_INET ? RESULTLIST::IPTYPE_V4 : RESULTLIST::IPTYPE_V6;
        if (auto upper = sink->Upper()) upper->SetRange(_ttl);
        if (auto lower = sink->Lower()) lower->SetRange(_ttl);
        return std::make_unique<TracertSearcher>(window, std::move(sink),
                                                 static_cast<unsigned>(_threads > 0 ? _threads : 1), destination,
                                                 static_cast<uint16_t>(_family), _timeout, _ttl, _dns, source);
    });
    const int result = _progress->Run(work, PROGRESS::Look{_unattended, true, _ttl, kRouteStart}, OwnerOf(window));
    work.Join();
    CV_TRACE(kRouteStart, L"終了");
    return result != 0;
}

const wchar_t* const kHostStart = L"`anonymous-namespace'::SearchHost::Start";
const wchar_t* const kHostTimedOut = L"ネットワーク機器の検索でタイムアウトが発生しました。";

// The workgroup search: network-provider enumeration or device discovery,
// run by a search thread while the progress is shown.
class SearchHost : public Search {
public:
    SearchHost(const SelConf& conf, const SEARCH::Services& services)
        : _args(MakeWkgrpSearchArgs(conf, services)), _progress(services.Progress()) {}
    int GetIpType() override { return 0; }
    int GetSearchType() override { return FINDTYPE_WORKGROUP; }
    bool IsAddResult() override { return _args.addResult; }
    bool Start(RESULTLIST::SearchTarget* window) override;
    std::wstring Notice() const override { return _notice; }

private:
    WkgrpSearchArgs _args;
    std::shared_ptr<PROGRESS::Runner> _progress;
    std::wstring _notice;
};

bool SearchHost::Start(RESULTLIST::SearchTarget* window) {
    CV_TRACE(kHostStart, L"ホスト検索 開始");
    _notice.clear();
    RESULTLIST::SearchResultList* list = window ? window->List() : nullptr;
    // A window that has never held a search takes every result.
    if (list && list->CountRows() == 0) _args.overwrite = true;

    CV_TRACE(kHostStart, L"進捗ダイアログ生成");
    std::atomic<int> timedOut{0};
    _args.window = window;
    _args.list = list;
    _args.timedOut = &timedOut;
    // Let go however the search ends (a search that cannot start throws).
    SYSTEM::ScopeExit release([this] {
        _args.window = nullptr;
        _args.list = nullptr;
        _args.dialog.reset();
        _args.timedOut = nullptr;
    });

    SearchThreadWork work(kHostStart, [this](std::shared_ptr<PROGRESS::Sink> sink) -> std::unique_ptr<Searcher> {
        CV_TRACE(kHostStart, L"検索開始");
        _args.dialog = std::move(sink);
        if (_args.wsd) return std::make_unique<WsdWkgrpSearcher>(_args);
        return std::make_unique<WnfWkgrpSearcher>(_args);
    });
    const PROGRESS::Look look{_args.unattended, true, _args.wsd ? 0 : 2, kHostStart};
    const bool result = _progress->Run(work, look, OwnerOf(window)) != 0;
    work.Join();

    if (timedOut) {
        if (_args.unattended) {
            SYSTEM::ApplyDefaultTracePath();
            SYSTEM::WriteDebugLog(kHostTimedOut);
        } else {
            _notice = kHostTimedOut;
        }
    }
    release.Execute();
    CV_TRACE(kHostStart, L"終了");
    return result;
}

// A parameter of the configuration, or the key's configuration default when
// the configuration lacks it.
int IntValue(const SelConf& conf, const SETTINGKEY::Name& name) {
    const IntParameter* p = conf.Get<IntParameter>(name);
    if (p) return p->Value();
    const SETTINGKEY::Row* row = SETTINGKEY::Find(name.section, name.key);
    return row ? row->confDefault : 0;
}

bool BoolValue(const SelConf& conf, const SETTINGKEY::Name& name) {
    const BoolParameter* p = conf.Get<BoolParameter>(name);
    if (p) return p->Value();
    const SETTINGKEY::Row* row = SETTINGKEY::Find(name.section, name.key);
    return row && row->confDefault != 0;
}

}  // namespace

WkgrpSearchArgs MakeWkgrpSearchArgs(const SelConf& conf, const SEARCH::Services& services) {
    WkgrpSearchArgs a;
    a.threadMax = conf.ThreadMax()->Value();
    a.group = conf.GROUP()->Value();
    a.enumDeviceNames = a.group.empty() && conf.EnumNtwkDeviceName()->Value();
    a.wsdTimeoutMs = IntValue(conf, SETTINGKEY::WSDTimeout) * 1000;
    a.wsd = conf.FindWkgrpFunc() && conf.FindWkgrpFunc()->Value() == FINDWKGRP_WSD;
    a.deviceCache = services.deviceCache;
    a.useDeviceCache =
        a.deviceCache && a.deviceCache->IsFilled() && !a.wsd && !BoolValue(conf, SETTINGKEY::NoCacheNtwkDevice);
    a.addResult = conf.AddResult()->Value();
    a.overwrite = a.addResult && conf.OverwriteResult()->Value();
    a.unattended = SYSTEM::IsUnattended();
    return a;
}

PingSearchSettings MakePingSearchSettings(const SelConf& conf) {
    PingSearchSettings s;
    s.unattended = SYSTEM::IsUnattended();
    s.pingTimeOut = static_cast<uint32_t>(conf.PingTimeOut()->Value());
    s.pingTTL = static_cast<uint32_t>(conf.PingTTL()->Value());
    s.pingInterval = static_cast<uint32_t>(conf.PingInterval()->Value());
    s.arp = conf.Arp()->Value();
    s.pings = conf.Pings()->Value();
    s.dns = conf.DNS()->Value();
    s.hostInfoTimeOut = IntValue(conf, SETTINGKEY::HostInfoTimeOut);
    s.threadMax = conf.ThreadMax()->Value();
    s.echoRequest = BoolValue(conf, SETTINGKEY::EchoRequest);
    s.echoReply = BoolValue(conf, SETTINGKEY::EchoReply);
    s.addResult = conf.AddResult()->Value();
    s.overwrite = s.addResult && conf.OverwriteResult()->Value();
    const ::IpType type = conf.IPTYPE()->Value() == IPTYPE_IPV6 ? IPTYPE_IPV6 : IPTYPE_IPV4;
    s.ipType = type;
    if (const SelIPScopeParameterList* list = conf.SearchRange(type)) {
        for (const auto& record : list->Value())
            s.ranges.emplace_back(static_cast<unsigned>(record.kind), record.text);
    }
    if (s.ranges.empty()) {
        const std::wstring local = GetLocalNetworkText(type);
        if (!local.empty()) s.ranges.emplace_back(0u, local);
    }
    s.reverseLookupTimeOut = IP::GetReverseLookupTimeout();
    return s;
}

std::vector<std::pair<uint32_t, uint32_t>> PingScopeV4(const PingRangeList& ranges) {
    IP::IPv4ScopeFactory scope;
    for (const auto& [kind, text] : ranges) scope.Add(static_cast<int>(kind), text);
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (const IP::IPv4Range& range : scope.GetRangeVec()) out.emplace_back(range.start, range.end);
    return out;
}

std::vector<std::set<in6_addr, IP::In6Less>> PingScopeV6(const PingRangeList& ranges) {
    IP::IPv6ScopeFactory scope;
    for (const auto& [kind, text] : ranges) scope.Add(static_cast<int>(kind), text);
    std::vector<std::set<in6_addr, IP::In6Less>> out;
    for (const IP::IPv6AddrSet& set : scope.GetAddrSetVec(false)) out.emplace_back(set.begin(), set.end());
    return out;
}

SOCKADDR_INET ResolveRouteTarget(const std::wstring& text) {
    SOCKADDR_INET out{};
    if (text.empty()) return out;
    IP::IPAddrConverter literal(text, IP::PAD_NONE);
    if (literal.IsValid()) return literal.GetSockaddr();
    for (USHORT family : {static_cast<USHORT>(AF_INET), static_cast<USHORT>(AF_INET6)}) {
        std::vector<std::wstring> found;
        if (!IP::ResolveHostNameFamily(text, family, IP::GetForwardLookupTimeout(), found) || found.empty()) continue;
        IP::IPAddrConverter first(found.front(), IP::PAD_NONE);
        if (first.IsValid()) return first.GetSockaddr();
    }
    return out;
}

std::shared_ptr<Search> CreateSearch(const SelConf& conf, const SEARCH::Services& services) {
    const int type = conf.FindType() ? static_cast<int>(conf.FindType()->Value()) : -1;
    switch (type) {
    case FINDTYPE_WORKGROUP:
        return std::make_shared<SearchHost>(conf, services);
    case FINDTYPE_PING:
        return std::make_shared<SearchPing>(conf, services);
    case FINDTYPE_ROUTE:
        return std::make_shared<SearchRoute>(conf, services);
    default:
        CV_TRACE(L"CreateSearch", L"検索方法が不正です。 FindType=" + std::to_wstring(type));
        return nullptr;
    }
}
