#include "search/Search.h"

#include "foundation/ProgramState.h"
#include "foundation/Trace.h"
#include "net/IPAddressScopeFactory.h"
#include "net/LookupTimeouts.h"
#include "search/IcmpEchoSearcher.h"
#include "search/PingSearchSettings.h"
#include "settings/SelConf.h"

namespace {

const wchar_t* const kPingStart = L"`anonymous-namespace'::SearchPing::Start";

// The ping search: an IPv4 sweep over the remaining ranges, or an IPv6
// sweep over the known addresses inside them. Its searcher runs the
// progress dialog itself; no search thread is needed.
class SearchPing : public Search {
public:
    explicit SearchPing(const SelConf& conf) : _settings(MakePingSearchSettings(conf)) {}
    int GetIpType() override { return _settings.ipType; }
    int GetSearchType() override { return FINDTYPE_PING; }
    bool IsAddResult() override { return _settings.addResult; }
    bool Start(SearchResultDlg* window) override;

private:
    template <class T>
    bool _sweep(const T& source);

    PingSearchSettings _settings;
};

template <class T>
bool SearchPing::_sweep(const T& source) {
    // Destroyed here, on the main thread, once the sweep has ended.
    auto searcher = std::make_shared<IcmpEchoSearcher<T>>(source, _settings);
    if constexpr (std::is_same_v<T, in_addr>)
        searcher->scope = PingScopeV4(_settings.ranges);
    else
        searcher->scope = PingScopeV6(_settings.ranges);
    searcher->start();
    return !searcher->IsCancelled();
}

bool SearchPing::Start(SearchResultDlg* window) {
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

int IntValue(const SelConf& conf, const wchar_t* key, const wchar_t* section, int fallback) {
    const IntParameter* p = conf.Get<IntParameter>(key, section);
    return p ? p->Value() : fallback;
}

bool BoolValue(const SelConf& conf, const wchar_t* key, const wchar_t* section) {
    const BoolParameter* p = conf.Get<BoolParameter>(key, section);
    return p && p->Value();
}

}  // namespace

PingSearchSettings MakePingSearchSettings(const SelConf& conf) {
    PingSearchSettings s;
    s.unattended = SYSTEM::IsUnattended();
    s.pingTimeOut = static_cast<uint32_t>(conf.PingTimeOut()->Value());
    s.pingTTL = static_cast<uint32_t>(conf.PingTTL()->Value());
    s.pingInterval = static_cast<uint32_t>(conf.PingInterval()->Value());
    s.arp = conf.Arp()->Value();
    s.pings = conf.Pings()->Value();
    s.dns = conf.DNS()->Value();
    s.hostInfoTimeOut = IntValue(conf, L"HostInfoTimeOut", L"Corvale", 1000);
    s.threadMax = conf.ThreadMax()->Value();
    s.echoRequest = BoolValue(conf, L"EchoRequest", L"IpSearch");
    s.echoReply = BoolValue(conf, L"EchoReply", L"IpSearch");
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

std::shared_ptr<Search> CreateSearch(const SelConf& conf) {
    const int type = conf.FindType() ? static_cast<int>(conf.FindType()->Value()) : -1;
    switch (type) {
    case FINDTYPE_PING:
        return std::make_shared<SearchPing>(conf);
    case FINDTYPE_WORKGROUP:
    case FINDTYPE_ROUTE:
        CV_TRACE(L"CreateSearch", L"この検索方法はまだ利用できません。 FindType=" + std::to_wstring(type));
        return nullptr;
    default:
        CV_TRACE(L"CreateSearch", L"検索方法が不正です。 FindType=" + std::to_wstring(type));
        return nullptr;
    }
}
