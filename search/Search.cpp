#include "search/Search.h"

#include "foundation/ProgramState.h"
#include "foundation/Trace.h"
#include "net/IPAddrConverter.h"
#include "net/IPAddressScopeFactory.h"
#include "net/LookupTimeouts.h"
#include "net/NameResolution.h"
#include "results/SearchResultDlg.h"
#include "search/IcmpEchoSearcher.h"
#include "search/PingSearchSettings.h"
#include "search/SearchThread.h"
#include "search/TracertSearcher.h"
#include "search/WkgrpSearcher.h"
#include "results/SearchResultDlg.h"
#include "resources/search_progress_ids.h"
#include "net/WorkgroupSource.h"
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

const wchar_t* const kRouteStart = L"`anonymous-namespace'::SearchRoute::Start";

// The route search: one hop after the other towards the target, on a
// search thread, while the progress dialog runs here.
class SearchRoute : public Search {
public:
    explicit SearchRoute(const SelConf& conf)
        : _ttl(conf.TracertTTL()->Value()), _timeout(conf.TracertTimeOut()->Value()),
          _threads(conf.ThreadMax()->Value()), _text(conf.ToAddress()->Value()),
          _family(ResolveRouteTarget(_text).si_family), _dns(conf.TracertDNS()->Value()),
          _unattended(SYSTEM::IsUnattended()) {}
    int GetIpType() override { return _family == AF_INET ? IPTYPE_IPV4 : IPTYPE_IPV6; }
    int GetSearchType() override { return FINDTYPE_ROUTE; }
    bool IsAddResult() override { return false; }
    bool Start(SearchResultDlg* window) override;

private:
    int32_t _ttl;
    int32_t _timeout;
    int32_t _threads;
    std::wstring _text;
    int32_t _family;
    bool _dns;
    bool _unattended;
};

bool SearchRoute::Start(SearchResultDlg* window) {
    CV_TRACE(kRouteStart, L"進捗ダイアログ生成");
    auto dialog = std::make_shared<SearchProgressDialog>(_unattended, true, _ttl);
    std::wstring destination;
    IP::SockaddrToText(destination, ResolveRouteTarget(_text));
    // An IPv6 echo needs a source address: the unspecified one lets the
    // system choose.
    const std::wstring source = _family == AF_INET6 ? L"::" : L"";
    auto thread = std::make_shared<SearchThread>(std::make_unique<TracertSearcher>(
        window, dialog, static_cast<unsigned>(_threads > 0 ? _threads : 1), destination,
        static_cast<uint16_t>(_family), _timeout, _ttl, _dns, source));
    SearchThread* searchThread = thread.get();
    SearchProgressDialog* progress = dialog.get();
    const int32_t ttl = _ttl;
    const bool v4 = _family == AF_INET;
    dialog->AddHandler(WM_INITDIALOG, [=](HWND hwnd, UINT, WPARAM, LPARAM) -> LRESULT {
        CV_TRACE(kRouteStart, L"ルート検索開始");
        if (window && window->List())
            window->List()->ipType = v4 ? RESULTLIST::IPTYPE_V4 : RESULTLIST::IPTYPE_V6;
        if (auto upper = progress->Upper()) upper->SetRange(ttl);
        if (auto lower = progress->Lower()) lower->SetRange(ttl);
        try {
            searchThread->start([hwnd] {
                CV_TRACE(kRouteStart, L"進捗ダイアログを閉じる");
                SendMessageW(hwnd, WM_CLOSE, 0, 0);
            });
        } catch (const std::system_error&) {
            // Without its thread the search cannot run: the dialog ends.
            CV_TRACE(kRouteStart, L"検索スレッド生成失敗");
            PostMessageW(hwnd, WM_CLOSE, 0, 0);
        }
        return 0;
    });
    dialog->AddHandler(WM_COMMAND, [=](HWND, UINT, WPARAM wParam, LPARAM) -> LRESULT {
        if (LOWORD(wParam) != IDC_PROGRESS_CANCEL) return 0;
        CV_TRACE(kRouteStart, L"キャンセルボタン 押下");
        searchThread->Cancel();
        progress->SetStatusText(L"キャンセル中…");
        return 0;
    });
    const int result = dialog->DoModal(GetModuleHandleW(nullptr), window ? window->MdiChildHandle() : nullptr);
    thread.reset();  // joins the search thread
    CV_TRACE(kRouteStart, L"終了");
    return result != 0;
}

const wchar_t* const kHostStart = L"`anonymous-namespace'::SearchHost::Start";

// The workgroup search: network-provider enumeration or device discovery,
// run by a search thread while the progress dialog is shown.
class SearchHost : public Search {
public:
    explicit SearchHost(const SelConf& conf) : _args(MakeWkgrpSearchArgs(conf)) {}
    int GetIpType() override { return 0; }
    int GetSearchType() override { return FINDTYPE_WORKGROUP; }
    bool IsAddResult() override { return _args.addResult; }
    bool Start(SearchResultDlg* window) override;

private:
    WkgrpSearchArgs _args;
};

bool SearchHost::Start(SearchResultDlg* window) {
    CV_TRACE(kHostStart, L"ホスト検索 開始");
    RESULTLIST::SearchResultList* list = window ? window->List() : nullptr;
    // A window that has never held a search takes every result.
    if (list && list->CountRows() == 0) _args.overwrite = true;

    CV_TRACE(kHostStart, L"進捗ダイアログ生成");
    auto dialog = std::make_shared<SearchProgressDialog>(_args.unattended, true, _args.wsd ? 0 : 2);
    std::atomic<int> timedOut{0};
    _args.window = window;
    _args.list = list;
    _args.dialog = dialog;
    _args.timedOut = &timedOut;

    std::shared_ptr<SearchThread> thread;
    dialog->AddHandler(WM_INITDIALOG, [&](HWND hwnd, UINT, WPARAM, LPARAM) -> LRESULT {
        CV_TRACE(kHostStart, L"検索開始");
        std::unique_ptr<Searcher> searcher;
        if (_args.wsd)
            searcher = std::make_unique<WsdWkgrpSearcher>(_args);
        else
            searcher = std::make_unique<WnfWkgrpSearcher>(_args);
        thread = std::make_shared<SearchThread>(std::move(searcher));
        thread->start([hwnd] {
            CV_TRACE(kHostStart, L"進捗ダイアログを閉じる");
            SendMessageW(hwnd, WM_CLOSE, 0, 0);
        });
        return 0;
    });
    dialog->AddHandler(WM_COMMAND, [&](HWND, UINT, WPARAM wParam, LPARAM) -> LRESULT {
        if (LOWORD(wParam) != IDC_PROGRESS_CANCEL) return 0;
        CV_TRACE(kHostStart, L"キャンセルボタン 押下");
        if (thread) thread->Cancel();
        dialog->PostStatusText(L"キャンセル中…");
        return 0;
    });

    HWND owner = window ? window->MdiChildHandle() : nullptr;
    const bool result = dialog->DoModal(GetModuleHandleW(nullptr), owner) != 0;
    thread.reset();  // joins the search thread: no worker runs any more

    if (timedOut) {
        const wchar_t* const text = L"ネットワーク機器の検索でタイムアウトが発生しました。";
        if (_args.unattended) {
            SYSTEM::ApplyDefaultTracePath();
            SYSTEM::WriteDebugLog(text);
        } else {
            MessageBoxW(owner, text, window ? window->Title().c_str() : L"", MB_OK);
        }
    }
    _args.window = nullptr;
    _args.list = nullptr;
    _args.dialog.reset();
    _args.timedOut = nullptr;
    CV_TRACE(kHostStart, L"終了");
    return result;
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

WkgrpSearchArgs MakeWkgrpSearchArgs(const SelConf& conf) {
    WkgrpSearchArgs a;
    a.threadMax = conf.ThreadMax()->Value();
    a.group = conf.GROUP()->Value();
    a.enumDeviceNames = a.group.empty() && conf.EnumNtwkDeviceName()->Value();
    a.wsdTimeoutMs = IntValue(conf, L"WSDTimeout", L"WindowsSearch", 0) * 1000;
    a.wsd = conf.FindWkgrpFunc() && conf.FindWkgrpFunc()->Value() == FINDWKGRP_WSD;
    a.useDeviceCache = SYSTEM::IsDeviceCacheFilled() && !a.wsd && !BoolValue(conf, L"NoCacheNtwkDevice", L"WindowsSearch");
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

std::shared_ptr<Search> CreateSearch(const SelConf& conf) {
    const int type = conf.FindType() ? static_cast<int>(conf.FindType()->Value()) : -1;
    switch (type) {
    case FINDTYPE_WORKGROUP:
        return std::make_shared<SearchHost>(conf);
    case FINDTYPE_PING:
        return std::make_shared<SearchPing>(conf);
    case FINDTYPE_ROUTE:
        return std::make_shared<SearchRoute>(conf);
    default:
        CV_TRACE(L"CreateSearch", L"検索方法が不正です。 FindType=" + std::to_wstring(type));
        return nullptr;
    }
}
