#pragma once
// Asks a host for its logged-on user (USER column).

#include "search/workers/RowQueryWorker.h"

namespace WORKER {

class WkstaUserWorker : public RowQueryWorker {
public:
    WkstaUserWorker(std::wstring target, RESULTLIST::SearchResultRow* row);
    void exec() override;
};

}  // namespace WORKER
