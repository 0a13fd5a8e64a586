#include "GetTimeWorker.h"

#include "foundation/Trace.h"
#include "net/RemoteTimeOfDay.h"

namespace WORKER {

const wchar_t* const GetTimeWorker::kPlaceholder = L"----/--/-- --：--：--(GMT)";

GetTimeWorker::GetTimeWorker(std::wstring host, Callback callback, DWORD intervalMs)
    : _host(std::move(host)), _callback(std::move(callback)), _intervalMs(intervalMs) {}

std::wstring GetTimeWorker::ZoneSuffix(long zone) {
    if (zone == -1) return L"(GMT)";
    return L"(GMT" + std::to_wstring(-zone / 60) + L":00)";
}

std::wstring GetTimeWorker::UpdateTime() {
    std::wstring text;
    long zone = -1;
    SYSTEM::GetRemoteTimeOfDay(_host, text, zone, L"%d/%02d/%02d %02d:%02d:%02d");
    if (text.empty()) {
        _raise_cancel();
        return text;
    }
    text += ZoneSuffix(zone);
    if (_callback) _callback(text);
    return text;
}

void GetTimeWorker::exec() {
    if (!_start()) return;
    if (_host.rfind(L"\\\\", 0) != 0) _host = L"\\\\" + _host;
    while (WaitForSingleObject(CancelEvent(), _intervalMs) == WAIT_TIMEOUT) UpdateTime();
    if (_callback) _callback(kPlaceholder);
    CV_TRACE(L"WORKER::GetTimeWorker::exec", L"時刻取得処理完了");
    SetDone();
}

}  // namespace WORKER
