#pragma once
// Reads the browser version from a host's remote registry (IE column).

#include "search/workers/RowQueryWorker.h"

#include "foundation/RemoteRegistry.h"

namespace WORKER {

class IEWorker : public RowQueryWorker {
public:
    IEWorker(std::wstring target, RESULTLIST::SearchResultRow* row);
    void exec() override;
    // Ends a pending remote registry wait, then cancels the job.
    void Cancel() override;

private:
    SYSTEM::RegistryReader _reader;
};

}  // namespace WORKER
