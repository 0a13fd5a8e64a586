#pragma once
// The common part of the jobs that ask one host something and write the
// answer into one or more result rows.

#include <winsock2.h>

#include <string>
#include <vector>

#include "foundation/Synchronization.h"
#include "foundation/Worker.h"

namespace RESULTLIST {
class SearchResultRow;
}

namespace WORKER {

class RowQueryWorker : public Worker_Base {
public:
    RowQueryWorker(std::wstring target, RESULTLIST::SearchResultRow* row);
    // Adds a further row that receives the same texts (before exec runs).
    void AddRow(RESULTLIST::SearchResultRow* row);
    const std::wstring& Target() const { return _target; }

protected:
    // The rows to write, taken under the lock.
    std::vector<RESULTLIST::SearchResultRow*> _rowsCopy();
    // Writes the text into that column of every row.
    void _writeAll(int column, const std::wstring& text);

    std::wstring _target;

private:
    CriticalSection _lock;
    std::vector<RESULTLIST::SearchResultRow*> _rows;
};

}  // namespace WORKER
