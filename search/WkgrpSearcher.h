#pragma once
// The workgroup search: the hosts of a network provider's workgroups and
// domains, and the devices that announce themselves on the network, each
// turned into result rows with the details their hosts give away.

#include <winsock2.h>
#include <windows.h>
#include <propsys.h>
#include <winnetwk.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/CriticalSection.h"
#include "net/WorkgroupSource.h"
#include "search/HostRecords.h"
#include "search/Searcher.h"

namespace RESULTLIST {
class SearchResultList;
class SearchResultRow;
class SearchTarget;
}  // namespace RESULTLIST

// What a workgroup search is told by the search that runs it.
struct WkgrpSearchArgs {
    RESULTLIST::SearchTarget* window = nullptr;
    // The list the rows go to (the target's list; tests may give one alone).
    RESULTLIST::SearchResultList* list = nullptr;
    std::shared_ptr<PROGRESS::Sink> dialog;
    int32_t threadMax = 1;
    // Devices found by discovery also get rows (only with no group given).
    bool enumDeviceNames = false;
    int32_t wsdTimeoutMs = 0;
    // Set to 1 when a device discovery timed out; may be null.
    std::atomic<int>* timedOut = nullptr;
    // Devices come from the cache of an earlier discovery.
    bool useDeviceCache = false;
    std::wstring provider = L"Microsoft Windows Network";
    std::wstring group;
    bool overwrite = false;
    bool wsd = false;
    bool unattended = false;
    bool addResult = false;
    // Where the device-cache flag is kept (the search's services give it).
    std::shared_ptr<IP::DeviceCacheState> deviceCache = IP::DeviceCacheSlot::Current();
};

class WkgrpSearcherBase : public Searcher {
public:
    explicit WkgrpSearcherBase(const WkgrpSearchArgs& args);

    // Posts the information worker of one found host.
    void _post_host_info(const WORKER::NtwkHostInfo& host);
    // The records of one host as its information worker reports them
    // (on that worker's thread): rows are added or updated, and the details
    // of the host are gathered into them.
    void _event_update(const std::vector<WORKER::NtwkHostInfo*>& records);

    const WkgrpSearchArgs& Args() const { return _args; }
    CriticalSection& RowLock() { return *_rows; }

protected:
    void _status(const std::wstring& text);
    void _step_upper();
    // Asks the host for its user, system, server and browser details. Runs
    // the four queries one after another on the calling thread: it is a
    // pool thread, which must never wait for jobs of its own pool.
    void _gather(const WORKER::NtwkHostInfo& host, const std::vector<RESULTLIST::SearchResultRow*>& rows);

    WkgrpSearchArgs _args;
    CriticalSection _row_lock;
    // The lock the row update takes: a nested discovery shares its outer
    // search's, so the two never both insert a row for one host.
    CriticalSection* _rows = &_row_lock;
};

// Network-provider enumeration, with the device discovery (or the device
// cache) added when device names are to be listed.
class WnfWkgrpSearcher : public WkgrpSearcherBase {
public:
    using WkgrpSearcherBase::WkgrpSearcherBase;
    void start() override;
    // Also cancels the device discovery running inside this search.
    void Cancel() override;

private:
    NETRESOURCEW _root{};
    CriticalSection _nested_lock;
    Searcher* _nested = nullptr;
};

// Device discovery; runs by itself or nested in a network-provider search.
class WsdWkgrpSearcher : public WkgrpSearcherBase {
public:
    WsdWkgrpSearcher(const WkgrpSearchArgs& args, WnfWkgrpSearcher* outer = nullptr);
    void start() override;
    // One announced device (on a discovery thread).
    void _discovered(IPropertyStore* store);

private:
    WnfWkgrpSearcher* _outer;
};

// The texts of the host kind column.
std::wstring HostKindText(const WORKER::NtwkHostInfo& host);
