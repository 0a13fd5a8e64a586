#include "search/workers/HostNameWoker.h"

#include "foundation/Trace.h"
#include "net/IPAddrConverter.h"
#include "results/SearchResultRow.h"
#include "settings/DisplayItems.h"

namespace WORKER {

HostNameWoker::HostNameWoker(RESULTLIST::SearchResultRow* row, std::wstring target, USHORT family, DWORD timeoutMs)
    : _target(std::move(target)), _family(family), _timeout(timeoutMs), _row(row) {}

void HostNameWoker::exec() {
    if (!_start()) return;
    const bool found = !IsCancelled() && _info.ResolveNames(_family, _timeout, _target);
    if (!IsCancelled()) {
        if (!found) {
            CV_TRACE(L"WORKER::HostNameWoker::exec", L"ホスト名取得失敗:" + _target);
        } else {
            // This computer's own names are shown without their domain part.
            IP::IPAddrConverter addr(_target, IP::PAD_NONE);
            if (addr.IsLocalAddress()) _name = _info.primaryName.substr(0, _info.primaryName.find(L'.'));
            else _name = _info.primaryName;
        }
        if (_row)
            if (auto* cell = _row->Cell(static_cast<int>(DispItemID::NET))) cell->SetValue(_name);
    }
    SetDone();
}

void HostNameWoker::Cancel() {
    _info.Cancel();
    Worker_Base::Cancel();
}

}  // namespace WORKER
