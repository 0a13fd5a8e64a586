#include "search/workers/IEWorker.h"

#include "foundation/Trace.h"
#include "settings/DisplayItems.h"

namespace WORKER {

IEWorker::IEWorker(std::wstring target, RESULTLIST::SearchResultRow* row) : RowQueryWorker(std::move(target), row) {}

void IEWorker::exec() {
    if (!_start()) return;
    const int code = SYSTEM::ReadRemoteRegistryValue(_reader, _target, HKEY_LOCAL_MACHINE,
                                                     L"Software\\Microsoft\\Internet Explorer", L"svcVersion");
    std::wstring version;
    if (code == 0) version = _reader.value;
    else CV_TRACE(L"WORKER::IEWorker::exec", SYSTEM::RemoteRegistryMessage(code) + L"：" + _target);
    if (!IsCancelled()) _writeAll(static_cast<int>(DispItemID::IE), version);
    SetDone();
}

void IEWorker::Cancel() {
    _reader.Abort();
    Worker_Base::Cancel();
}

}  // namespace WORKER
