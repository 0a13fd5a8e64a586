#include "search/workers/TracertWorker.h"

#include "foundation/Trace.h"
#include "net/LookupTimeouts.h"
#include "net/Ping.h"
#include "results/ResultColumns.h"
#include "results/SearchResultList.h"
#include "search/workers/HostNameWoker.h"
#include "search/workers/PingWorker.h"

namespace WORKER {

namespace {

const wchar_t* const kName = L"WORKER::TracertWorker::exec";

std::wstring Progress(uint32_t hop, uint32_t maxHop) {
    wchar_t text[64];
    swprintf(text, 64, L"ルート検索中( %d / %d )…", static_cast<int>(hop), static_cast<int>(maxHop));
    return text;
}

}  // namespace

TracertWorker::TracertWorker(RESULTLIST::SearchResultList* list, std::shared_ptr<PROGRESS::Sink> dialog,
                             const std::vector<HANDLE>* hopEvents, HANDLE stopEvent, std::wstring destination,
                             std::wstring source, uint16_t family, uint32_t timeout, uint32_t hop, uint32_t maxHop,
                             bool resolveName)
    : _list(list), _dialog(std::move(dialog)), _hopEvents(hopEvents), _stopEvent(stopEvent),
      _destination(std::move(destination)), _source(std::move(source)), _family(family), _timeout(timeout),
      _hop(hop), _maxHop(maxHop), _resolveName(resolveName) {}

TracertWorker::~TracertWorker() {
    for (auto& job : _subJobs) job->Wait(INFINITE);
    _subJobs.clear();
}

bool TracertWorker::Decide(int code, const std::wstring& address, unsigned roundTrip, uint32_t hop, uint32_t maxHop,
                           Outcome& out) {
    out = Outcome{};
    switch (code) {
    case IP::PING_REPLY:
        out.address = address;
        out.time = std::to_wstring(roundTrip);
        out.lastHop = true;
        return true;
    case IP::PING_TIMEOUT:
        out.time = L"Time Out";
        out.clearName = true;
        return true;
    case IP::PING_TTL_EXPIRED:
        out.address = address;
        out.time = hop == maxHop ? L"TTL Expired" : std::to_wstring(roundTrip);
        return true;
    case IP::PING_NET_UNREACHABLE:
    case IP::PING_HOST_UNREACHABLE:
    case IP::PING_PROTOCOL_UNREACHABLE:
    case IP::PING_PORT_UNREACHABLE:
        out.address = address;
        out.time = L"Unreachable";
        out.lastHop = true;
        return true;
    default:
        return false;
    }
}

bool TracertWorker::_cancelled() const {
    return IsCancelled() || WaitForSingleObject(_stopEvent, 0) == WAIT_OBJECT_0;
}

void TracertWorker::_run_sub_job(Worker* job) {
    {
        CSLock lock(_lock);
        _subJobs.emplace_back(job);
    }
    job->exec();
    job->Wait(INFINITE);
}

void TracertWorker::_set_status(uint32_t hop) {
    if (_dialog) _dialog->SetStatusText(Progress(hop, _maxHop));
}

void TracertWorker::_signal(bool stop) {
    if (stop) SetEvent(_stopEvent);
    if (_hopEvents && _hop < _hopEvents->size() && (*_hopEvents)[_hop]) SetEvent((*_hopEvents)[_hop]);
}

void TracertWorker::Cancel() {
    {
        CSLock lock(_lock);
        for (auto& job : _subJobs) job->Cancel();
    }
    Worker_Base::Cancel();
    // Dropped before it started: exec will not run, so the waits it would
    // have ended are ended here.
    if (!IsStarted()) _signal(true);
}

void TracertWorker::exec() {
    if (!_start()) return;
    CV_TRACE(kName, L"TracertWorker 開始 " + std::to_wstring(_hop));
    bool abort = _cancelled();
    std::wstring address;
    unsigned roundTrip = 0;
    int code = -1;
    if (!abort) {
        auto* ping = new PingWorker(_timeout, static_cast<UCHAR>(_hop), _destination, _family, _source);
        CV_TRACE(kName, L"Ping実行 TTL=" + std::to_wstring(_hop));
        _run_sub_job(ping);
        abort = _cancelled();
        if (!abort) {
            code = ping->Result();
            ping->ReplyAddress(address, roundTrip);
            CV_TRACE(kName, L"Ping結果取得 TTL=" + std::to_wstring(_hop) + L" result=" + std::to_wstring(code));
            // The user's cancel shows on the sink as well.
            abort = _cancelled() || (_dialog && _dialog->IsCancelled());
        }
    }
    if (!abort) {
        _set_status(_hop);
        if (_dialog && _dialog->Upper()) _dialog->Upper()->StepIt();
        CV_TRACE(kName, L"進捗ダイアログ(1)更新:" + Progress(_hop, _maxHop));
        abort = _cancelled();
    }
    Outcome outcome;
    if (!abort) abort = !Decide(code, address, roundTrip, _hop, _maxHop, outcome);
    if (!abort) {
        bool resolve = _resolveName && !outcome.clearName;
        std::unique_ptr<RESULTLIST::SearchResultRow> row;
        if (_list) {
            {
                CSLock lock(_lock);
                CSLock rows(_list->RowLock());
                row = _list->NewRow();
                row->Cell(RESULTLIST::ROUTE_NO)->SetValue(std::to_wstring(_hop));
            }
            row->Cell(RESULTLIST::ROUTE_IP)->SetValue(outcome.address);
            if (resolve) row->Cell(RESULTLIST::ROUTE_NET)->SetValue(L"名前解決中…");
            row->Cell(RESULTLIST::ROUTE_TIME)->SetValue(outcome.time);
        }
        CV_TRACE(kName, L"結果をリストに表示:" + std::to_wstring(_hop));
        if (outcome.lastHop) {
            if (_dialog && _dialog->Upper()) _dialog->Upper()->SetPos(static_cast<int32_t>(_maxHop));
            _set_status(_maxHop);
            SetEvent(_stopEvent);
        }
        _signal(false);
        if (outcome.lastHop || !_cancelled()) {
            if (resolve) {
                auto* name = new HostNameWoker(nullptr, outcome.address, _family, IP::GetReverseLookupTimeout());
                _run_sub_job(name);
                if (row) row->Cell(RESULTLIST::ROUTE_NET)->SetValue(name->Name());
            }
        } else {
            abort = true;
        }
    }
    if (abort) {
        CV_TRACE(kName, L"TracertWorker 例外 " + std::to_wstring(_hop));
        _signal(true);
    }
    if (!_cancelled() && _dialog && _dialog->Lower()) _dialog->Lower()->StepIt();
    CV_TRACE(kName, L"TracertWorker 完了 " + std::to_wstring(_hop));
    SetDone();
}

}  // namespace WORKER
