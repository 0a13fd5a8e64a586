#include "search/workers/ServerInfoWorker.h"

#include "foundation/Trace.h"
#include "net/NetQueries.h"
#include "settings/DisplayItems.h"

namespace WORKER {

ServerInfoWorker::ServerInfoWorker(std::wstring target, RESULTLIST::SearchResultRow* row)
    : RowQueryWorker(std::move(target), row) {}

void ServerInfoWorker::exec() {
    if (!_start()) return;
    IP::NetServerInfo info(_target);
    std::wstring dc, browser, comment;
    if (info.GetServerInfo()) {
        dc = info.domainController;
        browser = info.masterBrowser;
        comment = info.comment;
    } else {
        CV_TRACE(L"WORKER::ServerInfoWorker::exec", L"サーバー情報取得失敗:" + _target);
    }
    if (!IsCancelled()) {
        _writeAll(static_cast<int>(DispItemID::DC), dc);
        _writeAll(static_cast<int>(DispItemID::MSTBROWS), browser);
        _writeAll(static_cast<int>(DispItemID::COMMENT), comment);
    }
    SetDone();
}

}  // namespace WORKER
