#include "search/workers/ReacquireMacWorker.h"

#include <algorithm>
#include <system_error>
#include <thread>

#include "foundation/Trace.h"
#include "net/ConcurrentQueue.h"
#include "net/IPAddrConverter.h"
#include "net/MacInfo.h"
#include "net/NameResolution.h"
#include "search/HostRecords.h"
#include "search/RowCells.h"
#include "search/workers/MacWorker.h"

namespace WORKER {

namespace {

const wchar_t* const kExec = L"WORKER::ReacquireMacWorker::exec";
const wchar_t* const kAcquire = L"WORKER::ReacquireMacWorker::_acquire";

constexpr DWORD kNameTimeoutMs = 3000;

// The first address of a cell in its plain form: a cell may list several
// addresses and show them padded.
std::wstring FirstAddress(const std::wstring& text) {
    const std::wstring first = text.substr(0, text.find(L','));
    IP::IPAddr addr(first, IP::PAD_NONE);
    return addr.IsValid() ? addr.ToPaddedText(IP::PAD_NONE) : first;
}

std::wstring TextOf(const ReacquireMacWorker::Row& row, int column) {
    auto it = row.texts.find(column);
    return it == row.texts.end() ? std::wstring() : it->second;
}

}  // namespace


ReacquireMacWorker::ReacquireMacWorker(RESULTLIST::SearchResultList* list, const std::vector<int>& lparams,
                                       uint32_t threads)
    : _list(list), _threads(threads) {
    if (!_list) return;
    const std::vector<int> columns = {ROWCELL::kIPV4, ROWCELL::kIPV6, ROWCELL::kNET};
    for (int lparam : lparams) {
        Row row;
        row.lparam = lparam;
        row.texts = _list->GetRowTexts(lparam, columns);
        _rows.push_back(std::move(row));
    }
}

void ReacquireMacWorker::SetDone() {
    // Once only, whoever gets here first (the end of exec, or a cancel
    // before it started); the callback runs before the done event lets an
    // owner delete the job.
    if (_finishedRun.exchange(true)) return;
    if (finished) finished();
    Worker_Base::SetDone();
}

void ReacquireMacWorker::exec() {
    if (!_start()) return;
    CV_TRACE(kExec, L"MACアドレス再取得開始");
    try {
        if (!IsCancelled()) {
            // Asks the system to refresh its neighbour entries first; what
            // it answers does not matter.
            IP::ResolveNeighbourMac(AF_INET);
            IP::ResolveNeighbourMac(AF_INET6);
        }
        if (!IsCancelled()) _acquire();
    } catch (...) {
        CV_TRACE(kExec, L"例外発生");
    }
    CV_TRACE(kExec, L"MACアドレス再取得完了");
    SetDone();
}

void ReacquireMacWorker::_acquire() {
    if (progress && !_rows.empty()) progress->SetRange(static_cast<int32_t>(_rows.size()));
    IP::ConcurrentQueue<const Row*> queue;
    CV_TRACE(kAcquire, L"検索スレッド生成");
    const size_t wanted = std::min<size_t>(_rows.size(), _threads);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < wanted; ++i) {
        try {
            if (const auto hook = ThreadStartSlot::Current(); hook && !hook(static_cast<int>(i)))
                throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            threads.emplace_back([this, &queue] {
                const Row* row = nullptr;
                while (queue.Pop(row) && row) _update(*row);
            });
        } catch (const std::system_error&) {
            // The rows go to the threads that did start.
            CV_TRACE(kAcquire, L"スレッド生成失敗");
            break;
        }
    }
    if (!threads.empty())
        for (const Row& row : _rows) {
            if (IsCancelled()) break;
            queue.Push(&row);
        }
    for (size_t i = 0; i < threads.size(); ++i) queue.Push(nullptr);
    for (auto& thread : threads) thread.join();
}

bool ReacquireMacWorker::NewTexts(const Row& row, std::wstring& mac, std::wstring& vendor, std::wstring& mark) {
    // A map of this row's own: the threads share nothing but the queue.
    HostAddrMap map;
    const std::wstring v4 = TextOf(row, ROWCELL::kIPV4), v6 = TextOf(row, ROWCELL::kIPV6),
                       name = TextOf(row, ROWCELL::kNET);
    if (!v4.empty()) {
        MacWorker(&map, FirstAddress(v4), AF_INET).exec();
    } else if (!v6.empty()) {
        MacWorker(&map, FirstAddress(v6), AF_INET6).exec();
    } else if (!name.empty()) {
        for (USHORT family : {static_cast<USHORT>(AF_INET), static_cast<USHORT>(AF_INET6)}) {
            std::vector<std::wstring> found;
            if (!IP::ResolveHostNameFamily(name, family, kNameTimeoutMs, found)) continue;
            if (!found.empty()) MacWorker(&map, found.front(), family).exec();
            break;
        }
    }
    if (map.empty()) return false;
    const HostAddrEntry& entry = map.begin()->second;
    mac = entry.mac;
    vendor = entry.vendor;
    mark = entry.virtual_mark;
    return true;
}

void ReacquireMacWorker::_update(const Row& row) {
    // After a cancel the rows not yet written stay as they are.
    std::wstring mac, vendor, mark;
    if (!IsCancelled() && NewTexts(row, mac, vendor, mark) && !IsCancelled()) {
        const std::pair<int, const std::wstring*> cells[] = {
            {ROWCELL::kMAC, &mac}, {ROWCELL::kMAKER, &vendor}, {ROWCELL::kVIRTUAL, &mark}};
        for (const auto& [column, text] : cells) {
            if (!_list->UpdateCell(column, row.lparam, *text)) continue;
            // Shown through the list view's queue, on its own thread.
            if (ROWCELL::Shown(_list, column)) _list->ShowCell(_list->positions[column], row.lparam, *text, false);
        }
    }
    if (progress) progress->StepIt();
}

}  // namespace WORKER
