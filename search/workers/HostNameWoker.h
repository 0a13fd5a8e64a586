#pragma once
// Finds the name of one address (DNS, and NetBIOS for IPv4) and writes it to
// the host name column of a row when one is given.

#include <winsock2.h>
#include <windows.h>

#include <string>

#include "foundation/Worker.h"
#include "net/NameResolution.h"

namespace RESULTLIST {
class SearchResultRow;
}

namespace WORKER {

class HostNameWoker : public Worker_Base {
public:
    // `row` may be null: the name is then only kept for Name().
    HostNameWoker(RESULTLIST::SearchResultRow* row, std::wstring target, USHORT family, DWORD timeoutMs);
    void exec() override;
    // Stops a running lookup, then cancels the job.
    void Cancel() override;
    // The name found ("" when none); valid after the job is done.
    const std::wstring& Name() const { return _name; }

private:
    std::wstring _target;
    USHORT _family;
    DWORD _timeout;
    RESULTLIST::SearchResultRow* _row;
    IP::HostInfo _info;
    std::wstring _name;
};

}  // namespace WORKER
