#include "search/workers/WkstaInfoWorker.h"

#include "foundation/Trace.h"
#include "net/NetQueries.h"
#include "results/SearchResultRow.h"
#include "settings/DisplayItems.h"

namespace WORKER {

WkstaInfoWorker::WkstaInfoWorker(std::wstring target, RESULTLIST::SearchResultRow* row)
    : RowQueryWorker(std::move(target), row) {}

void WkstaInfoWorker::exec() {
    if (!_start()) return;
    IP::NetWkstaInfo info(_target);
    std::wstring os, domain;
    if (info.GetWkstaInfo()) {
        os = info.osText;
        domain = info.workgroup;
    } else {
        CV_TRACE(L"WORKER::WkstaInfoWorker::exec", L"ワークステーション情報取得失敗:" + _target);
    }
    if (!IsCancelled()) {
        for (auto* row : _rowsCopy()) {
            if (auto* cell = row->Cell(static_cast<int>(DispItemID::OS))) cell->SetValue(os);
            // A workgroup or domain that another job wrote first is kept.
            auto* cell = row->Cell(static_cast<int>(DispItemID::DOMAIN));
            if (cell && cell->Text().empty()) cell->SetValue(domain);
        }
    }
    SetDone();
}

}  // namespace WORKER
