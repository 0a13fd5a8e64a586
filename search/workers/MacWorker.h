#pragma once
// Looks up the MAC address of one address, files the address under that MAC
// in a host address map and, with a row, shows the MAC, its vendor and the
// virtual-machine mark.

#include <winsock2.h>
#include <windows.h>

#include <string>

#include "foundation/Worker.h"
#include "net/MacInfo.h"
#include "search/HostRecords.h"

namespace RESULTLIST {
class SearchResultRow;
}

namespace WORKER {

class MacWorker : public Worker_Base {
public:
    // `row` may be null (nothing is shown), `map` too (only the row is written).
    MacWorker(RESULTLIST::SearchResultRow* row, HostAddrMap* map, std::wstring target, USHORT family);
    MacWorker(HostAddrMap* map, std::wstring target, USHORT family);
    void exec() override;

private:
    HostAddrMap* _map;
    std::wstring _target;
    USHORT _family;
    RESULTLIST::SearchResultRow* _row;
    IP::MacInfo _mac;
};

}  // namespace WORKER
