#include "search/workers/WkstaUserWorker.h"

#include "foundation/Trace.h"
#include "net/NetQueries.h"
#include "settings/DisplayItems.h"

namespace WORKER {

WkstaUserWorker::WkstaUserWorker(std::wstring target, RESULTLIST::SearchResultRow* row)
    : RowQueryWorker(std::move(target), row) {}

void WkstaUserWorker::exec() {
    if (!_start()) return;
    IP::NetWkstaUser query(_target);
    std::wstring user;
    try {
        user = query.GetUsers();
    } catch (...) {
        user.clear();
        CV_TRACE(L"WORKER::WkstaUserWorker::exec", L"ユーザー名取得失敗:" + _target);
    }
    if (!IsCancelled()) _writeAll(static_cast<int>(DispItemID::USER), user);
    SetDone();
}

}  // namespace WORKER
