#pragma once
// Asks a host for its operating system and workgroup (OS and DOMAIN columns;
// a DOMAIN text already written is kept).

#include "search/workers/RowQueryWorker.h"

namespace WORKER {

class WkstaInfoWorker : public RowQueryWorker {
public:
    WkstaInfoWorker(std::wstring target, RESULTLIST::SearchResultRow* row);
    void exec() override;
};

}  // namespace WORKER
