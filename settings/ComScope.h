#pragma once
// Undoes a thread's COM initialisation when the scope ends, when that
// initialisation succeeded.

#include <objbase.h>

namespace SYSTEM {

class ComScope {
public:
    // result: what CoInitializeEx returned on this thread.
    explicit ComScope(HRESULT result) : _result(result) {}
    ~ComScope() {
        if (_result == S_OK || _result == S_FALSE) CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
    HRESULT Result() const { return _result; }

private:
    HRESULT _result;
};

}  // namespace SYSTEM
