#include "tools/bulkconv/BulkConvWorker.h"

#include "foundation/Trace.h"
#include "tools/bulkconv/ConvContext.h"

namespace WORKER {

namespace {
const wchar_t* const kName = L"WORKER::BulkConvWorker::exec";
}

BulkConvWorker::BulkConvWorker(ConvContext* context, size_t index, DWORD timeoutMs)
    : _context(context), _index(index), _timeout(timeoutMs) {}

void BulkConvWorker::exec() {
    if (!_start()) return;
    // Address texts are ASCII: one wide character per byte.
    const std::string& text = _context->Addresses()[_index];
    const std::wstring address(text.begin(), text.end());
    CV_TRACE(kName, L"IPアドレス変換開始：" + address);
    std::wstring name;
    const USHORT family = address.find(L':') != std::wstring::npos ? AF_INET6 : AF_INET;
    if (!IsCancelled() && _info.ResolveNames(family, _timeout, address)) {
        name = _info.primaryName;
        if (_info.isLocal) name = name.substr(0, name.find(L'.'));
    }
    if (IsCancelled()) CV_TRACE(kName, L"IPアドレス変換キャンセル：" + address);
    else _context->Record(_index, name);
    CV_TRACE(kName, L"IPアドレス変換完了：" + address);
    SetDone();
}

void BulkConvWorker::Cancel() {
    _info.Cancel();
    Worker_Base::Cancel();
}

}  // namespace WORKER
