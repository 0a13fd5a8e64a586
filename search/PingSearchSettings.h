#pragma once
// The settings block of a ping search, filled from the search settings when
// the search starts and copied by the sweep.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace RESULTLIST {
class SearchTarget;
}

struct PingSearchSettings {
    bool unattended = false;
    RESULTLIST::SearchTarget* resultWindow = nullptr;
    uint32_t pingTimeOut = 1000, pingTTL = 128, pingInterval = 0;
    bool arp = false, pings = true, dns = false;
    int32_t hostInfoTimeOut = 1000;
    int32_t threadMax = 64;
    bool echoRequest = false, echoReply = false;
    // Rows already in the list are overwritten (add-to-result and overwrite
    // both set).
    bool overwrite = false;
    int32_t ipType = 0;  // 0 IPv4, 1 IPv6
    // Range texts: kind 0 scope, 1 exclusion.
    std::vector<std::pair<unsigned, std::wstring>> ranges;
    bool addResult = false;
    uint32_t reverseLookupTimeOut = 1000;
};
