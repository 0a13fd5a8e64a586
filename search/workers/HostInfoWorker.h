#pragma once
// Turns one host found by the workgroup search into one record per
// (MAC, IPv4 address, IPv6 address) combination that can be learnt about it.

#include <winsock2.h>

#include <functional>
#include <vector>

#include "foundation/Synchronization.h"
#include "foundation/Worker.h"
#include "search/HostRecords.h"

namespace WORKER {

class HostInfoWorker : public Worker_Base {
public:
    using Callback = std::function<void(const std::vector<NtwkHostInfo*>&)>;
    // The records handed to the callback live only while it runs.
    HostInfoWorker(const NtwkHostInfo& host, Callback callback);
    void exec() override;
    void Cancel() override;

private:
    NtwkHostInfo _host;
    CriticalSection _lock;
    Callback _callback;
};

}  // namespace WORKER
