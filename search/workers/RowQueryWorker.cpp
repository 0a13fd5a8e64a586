#include "search/workers/RowQueryWorker.h"

#include "results/SearchResultRow.h"

namespace WORKER {

RowQueryWorker::RowQueryWorker(std::wstring target, RESULTLIST::SearchResultRow* row) : _target(std::move(target)) {
    if (row) _rows.push_back(row);
}

void RowQueryWorker::AddRow(RESULTLIST::SearchResultRow* row) {
    if (!row) return;
    CSLock hold(_lock);
    _rows.push_back(row);
}

std::vector<RESULTLIST::SearchResultRow*> RowQueryWorker::_rowsCopy() {
    CSLock hold(_lock);
    return _rows;
}

void RowQueryWorker::_writeAll(int column, const std::wstring& text) {
    for (auto* row : _rowsCopy())
        if (auto* cell = row->Cell(column)) cell->SetValue(text);
}

}  // namespace WORKER
