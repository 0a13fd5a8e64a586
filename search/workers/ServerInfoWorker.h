#pragma once
// Asks a host for its server roles and comment (DC, MSTBROWS and COMMENT
// columns).

#include "search/workers/RowQueryWorker.h"

namespace WORKER {

class ServerInfoWorker : public RowQueryWorker {
public:
    ServerInfoWorker(std::wstring target, RESULTLIST::SearchResultRow* row);
    void exec() override;
};

}  // namespace WORKER
