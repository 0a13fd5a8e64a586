#include "search/workers/HostDiscoveryWorker.h"

#include <objbase.h>

#include <future>
#include <memory>
#include <shared_mutex>
#include <string>
#include <system_error>
#include <vector>

#include "foundation/FDHelper.h"
#include "foundation/Trace.h"
#include "search/workers/DiscoveryApi.h"
#include "foundation/Synchronization.h"

namespace WORKER {

namespace {

const wchar_t kTraceName[] = L"WORKER::HostDiscoveryWorker::_discover";

// Lets the sinks' callbacks reach the worker only while its discovery runs:
// a provider that answers late finds the gate closed.
struct CallbackGate {
    SlimLock lock;
    bool open = true;

    template <class Fn>
    void Pass(Fn&& fn) {
        std::shared_lock<SlimLock> guard(lock);
        if (open) fn();
    }
    void Close() {
        SlimGuard guard(lock);
        open = false;
    }
};

struct SinkRelease {
    void operator()(SYSTEM::CMyFDHelper* sink) const { sink->Release(); }
};

struct ProviderQuery {
    std::unique_ptr<SYSTEM::CMyFDHelper, SinkRelease> sink;
    std::unique_ptr<DiscoveryProvider> provider;
    std::future<DWORD> result;
};

// One provider's query: started, then waited for until the provider reports
// completion, the worker is cancelled or the time-out passes.
DWORD RunQuery(DiscoveryProvider* provider, SYSTEM::CMyFDHelper* sink, const std::wstring& category, HANDLE cancel,
               uint32_t timeoutMs) {
    const HRESULT init = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    ResetEvent(sink->CompletionEvent());
    HRESULT hr = provider->Start(category, sink);
    if (SUCCEEDED(hr)) {
        HANDLE handles[2] = {sink->CompletionEvent(), cancel};
        DWORD index = 0;
        hr = CoWaitForMultipleHandles(0, timeoutMs, 2, handles, &index);
        if (hr == RPC_S_CALLPENDING) hr = ERROR_TIMEOUT;
    }
    provider->Stop();
    if (SUCCEEDED(init)) CoUninitialize();
    return static_cast<DWORD>(hr);
}

}  // namespace

const wchar_t* const HostDiscoveryWorker::kCategories[3] = {
    L"Provider\\Microsoft.Networking.SSDP", L"Provider\\Microsoft.Networking.WSD",
    L"Provider\\Microsoft.Networking.Netbios"};

HostDiscoveryWorker::HostDiscoveryWorker(DeviceFn onDevice, std::function<void()> onTimeout,
                                         std::function<void()> onComplete, uint32_t timeoutMs)
    : _on_device(std::move(onDevice)),
      _on_timeout(std::move(onTimeout)),
      _on_complete(std::move(onComplete)),
      _timeout(timeoutMs) {}

void HostDiscoveryWorker::exec() {
    if (!_start()) return;
    if (!IsCancelled()) _discover();
    SetDone();
}

void HostDiscoveryWorker::_discover() {
    const HRESULT init = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    auto gate = std::make_shared<CallbackGate>();
    std::vector<ProviderQuery> queries;
    const std::shared_ptr<DiscoveryApi> api = CurrentDiscoveryApi();
    for (const wchar_t* category : kCategories) {
        ProviderQuery query;
        query.sink.reset(new SYSTEM::CMyFDHelper(
            [this, gate](IPropertyStore* store) {
                gate->Pass([&] {
                    if (_on_device) _on_device(store);
                });
            },
            [](const std::wstring& text) { SYSTEM::Trace(kTraceName, __LINE__, text); },
            [this, gate](const std::wstring& text) {
                gate->Pass([&] {
                    SYSTEM::Trace(kTraceName, __LINE__, text);
                    if (_on_complete) _on_complete();
                });
            }));
        if (!query.sink->IsReady()) {
            SYSTEM::Trace(kTraceName, __LINE__, std::wstring(category) + L" : no completion event");
            continue;
        }
        const HRESULT hr = api->Create(query.provider);
        if (FAILED(hr) || !query.provider) {
            wchar_t text[256] = {};
            _snwprintf_s(text, 256, _TRUNCATE, L"%ls : Function Discovery unavailable (0x%08x)", category,
                         static_cast<unsigned>(hr));
            SYSTEM::Trace(kTraceName, __LINE__, text);
            continue;
        }
        try {
            query.result = std::async(std::launch::async, RunQuery, query.provider.get(), query.sink.get(),
                                      std::wstring(category), CancelEvent(), _timeout);
        } catch (const std::system_error&) {
            SYSTEM::Trace(kTraceName, __LINE__, std::wstring(category) + L" : no thread for the query");
            continue;
        }
        queries.push_back(std::move(query));
        if (IsCancelled()) break;
    }
    for (auto& query : queries)
        if (query.result.get() == ERROR_TIMEOUT && _on_timeout) _on_timeout();
    // Late answers must not reach a worker that has ended.
    gate->Close();
    queries.clear();
    if (SUCCEEDED(init)) CoUninitialize();
}

}  // namespace WORKER
