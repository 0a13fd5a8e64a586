#pragma once
// Adds to a host address map the addresses of the other family that carry
// the same MAC address as the target.

#include <winsock2.h>
#include <windows.h>

#include <string>

#include "foundation/Worker.h"
#include "net/MacInfo.h"
#include "search/HostRecords.h"

namespace WORKER {

class OtherIPWorker : public Worker_Base {
public:
    OtherIPWorker(HostAddrMap* map, std::wstring target, USHORT family);
    void exec() override;

private:
    HostAddrMap* _map;
    std::wstring _target;
    USHORT _family;
    IP::MacInfo _mac;
};

}  // namespace WORKER
