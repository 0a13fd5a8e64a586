#pragma once
// Finds again the identity of the host a host detail window shows: from its
// MAC addresses first, else from its IP addresses, else from its host names,
// the current addresses, MAC addresses, vendors and host names.

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/Worker.h"
#include "net/MacInfo.h"
#include "search/HostRecords.h"

namespace WORKER {

class UpdateHostWorker : public Worker_Base {
public:
    // Writes the text of a field of the window (3160 IPv4, 3170 IPv6); the
    // window passes it on to its own thread.
    using FieldWriter = std::function<void(int controlId, const std::wstring& text)>;
    using NameMap = std::unordered_map<std::wstring, std::pair<std::vector<std::wstring>, std::vector<std::wstring>>>;

    UpdateHostWorker(FieldWriter writer, std::vector<std::wstring> hosts, std::vector<std::wstring> ipv4,
                     std::vector<std::wstring> ipv6, std::vector<std::wstring> macs);
    // Does not set the done event: its owner runs it on its own thread.
    void exec() override;
    void Cancel() override;

    // Adds the names of the addresses (flag 0 IPv4, 1 IPv6) to the map.
    void GetHostByIpVec(NameMap& names, const std::vector<std::wstring>& addresses, int flag);
    // Adds to each entry the addresses the neighbour tables hold for its MAC.
    void GetIpByMultiMac(HostAddrMap& macs, int flag);

    // Results, read after exec.
    std::wstring hostName;
    HostAddrMap macMap;
    std::map<std::wstring, std::wstring> addressNames;
    // The search stopped on a cancel; the results are those before it.
    bool cancelled = false;
    std::atomic<bool> cancelRequest{false};

private:
    struct Stopped {};
    void _check_cancel() {
        if (cancelRequest) throw Stopped{};
    }
    void _mac_search(HostAddrMap& macs, NameMap& names, bool setName);
    void _ip_search(HostAddrMap& macs, NameMap& names, const std::vector<std::wstring>& a4,
                    const std::vector<std::wstring>& a6, bool setName);
    void _names_of(HostAddrMap& macs, NameMap& names, std::map<std::wstring, std::wstring>& addrNames, bool setName);

    FieldWriter _writer;
    std::vector<std::wstring> _hosts, _ipv4, _ipv6, _macs;
    IP::MacInfo _macInfo;
};

}  // namespace WORKER
