#pragma once
// The lookup job of the bulk address conversion: finds the name of one
// address (reverse lookup; this computer's own addresses give their first
// label) and records it in the run.

#include <windows.h>

#include <string>

#include "foundation/Worker.h"
#include "net/NameResolution.h"

class ConvContext;

namespace WORKER {

class BulkConvWorker : public Worker_Base {
public:
    // Looks up context->Addresses()[index].
    BulkConvWorker(ConvContext* context, size_t index, DWORD timeoutMs);
    void exec() override;
    // Also stops a running lookup.
    void Cancel() override;

private:
    ConvContext* _context;
    const size_t _index;
    const DWORD _timeout;
    IP::HostInfo _info;
};

}  // namespace WORKER
