#pragma once
// The front of the search engine: one search object per search command,
// built from the search settings for the configured mode and the services
// it runs with. Its Start runs the search into a search target on the main
// thread, with the search's progress shown over it, and returns when the
// search is over.

#include <winsock2.h>
#include <ws2ipdef.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "net/AddrRange.h"
#include "search/SearchServices.h"

namespace RESULTLIST {
class SearchTarget;
}
class SelConf;
struct PingSearchSettings;
struct WkgrpSearchArgs;

class Search {
public:
    virtual ~Search() = default;
    // 0 IPv4, 1 IPv6: the address family the result list shows.
    virtual int GetIpType() = 0;
    // 0 workgroup search, 1 ping search, 2 route search.
    virtual int GetSearchType() = 0;
    // Whether the results are added to the current list.
    virtual bool IsAddResult() = 0;
    // Runs the search into the target; false when it was cancelled.
    virtual bool Start(RESULTLIST::SearchTarget* window) = 0;
    // What the user is to be told once Start has returned (empty: nothing),
    // shown by the caller over the target and captioned with its title.
    virtual std::wstring Notice() const { return {}; }
};

// The search of [Corvale] FindType. The ping search (1) and the route
// search (2) are part of this build: any other value gives an empty pointer
// and a trace line.
std::shared_ptr<Search> CreateSearch(const SelConf& conf, const SEARCH::Services& services = {});

// The settings of a workgroup search (target, sink and time-out flag are
// left for Start to fill).
WkgrpSearchArgs MakeWkgrpSearchArgs(const SelConf& conf, const SEARCH::Services& services = {});

// The steps of the ping search, also used by its tests.
using PingRangeList = std::vector<std::pair<unsigned, std::wstring>>;
// The settings block of a ping search; the ranges are the [SearchRange]
// entries of the chosen family, or when there are none the local network
// of that family.
PingSearchSettings MakePingSearchSettings(const SelConf& conf);
// The IPv4 scope: each remaining range [first, last] as the half-open pair
// (first, last + 1) in network byte order (an end past 255.255.255.255
// wraps to 0.0.0.0).
std::vector<std::pair<uint32_t, uint32_t>> PingScopeV4(const PingRangeList& ranges);
// The IPv6 scope: per remaining range, the known IPv6 addresses inside it.
std::vector<std::set<in6_addr, IP::In6Less>> PingScopeV6(const PingRangeList& ranges);

// The route target: an address text as it is, else the first address of
// the host name in IPv4, then in IPv6; zero (family 0) when none.
SOCKADDR_INET ResolveRouteTarget(const std::wstring& text);
