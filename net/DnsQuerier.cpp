#include "DnsQuerier.h"

#include "net/ResolverBackend.h"

namespace IP {

namespace {

// The request of the DNS client's asynchronous query (version 1), which the
// toolchain's headers do not declare.
struct DnsQueryRequestV1 {
    ULONG Version;
    PCWSTR QueryName;
    WORD QueryType;
    ULONG64 QueryOptions;
    PVOID pDnsServerList;
    ULONG InterfaceIndex;
    PDNS_QUERY_COMPLETION_ROUTINE pQueryCompletionCallback;
    PVOID pQueryContext;
};
struct DnsQueryCancelHandle {
    CHAR Reserved[32];
};
constexpr DNS_STATUS kDnsRequestPending = 9506;
constexpr ULONG64 kDnsBypassCache = 0x8;

using DnsQueryExFn = DNS_STATUS(WINAPI*)(DnsQueryRequestV1*, DNS_QUERY_RESULT*, DnsQueryCancelHandle*);
using DnsCancelQueryFn = DNS_STATUS(WINAPI*)(DnsQueryCancelHandle*);

// Looked up at run time: not every system exports both.
template <typename Fn>
Fn DnsApi(const char* name) {
    HMODULE module = GetModuleHandleW(L"dnsapi.dll");
    if (!module) module = LoadLibraryW(L"dnsapi.dll");
    return module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

}  // namespace

struct DnsQuerier_base::State {
    CriticalSection lock;
    SYSTEM::UniqueHandle done{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    std::list<std::wstring> names;
    DnsQueryCancelHandle cancel{};
    DNS_QUERY_RESULT result{};
    DnsQueryRequestV1 request{};
    std::wstring queryName;
    DnsQuerier_base* owner = nullptr;  // cleared when the object goes
};

namespace {

// The platform's completion, or the direct call of a query that ended at
// once. The context is a heap copy of the shared state pointer.
VOID WINAPI QueryCompleted(PVOID context, PDNS_QUERY_RESULT) {
    auto* holder = static_cast<std::shared_ptr<DnsQuerier_base::State>*>(context);
    std::shared_ptr<DnsQuerier_base::State> state = *holder;
    delete holder;
    {
        CSLock lock(state->lock);
        if (state->owner) state->names = state->owner->GetNames(state->result);
        SetEvent(state->done.get());
    }
}

}  // namespace

DnsQuerier_base::DnsQuerier_base(const std::wstring& queryName, WORD queryType)
    : _state(std::make_shared<State>()), _queryName(queryName), _queryType(queryType) {
    _state->result.Version = DNS_QUERY_REQUEST_VERSION1;
    _state->owner = this;
}

void DnsQuerier_base::_start() {
    _state->queryName = _queryName;
    auto& request = _state->request;
    request.Version = DNS_QUERY_REQUEST_VERSION1;
    request.QueryName = _state->queryName.c_str();
    request.QueryType = _queryType;
    request.QueryOptions = kDnsBypassCache;
    request.pQueryCompletionCallback = QueryCompleted;
    auto* holder = new std::shared_ptr<State>(_state);
    request.pQueryContext = holder;
    static const auto query = DnsApi<DnsQueryExFn>("DnsQueryEx");
    DNS_STATUS rc = query ? query(&request, &_state->result, &_state->cancel) : static_cast<DNS_STATUS>(ERROR_PROC_NOT_FOUND);
    if (rc != kDnsRequestPending) {
        if (!query) _state->result.QueryStatus = rc;
        QueryCompleted(holder, &_state->result);
    }
}

DnsQuerier_base::~DnsQuerier_base() {
    Cancel();
    CSLock lock(_state->lock);
    _state->owner = nullptr;
    if (WaitForSingleObject(_state->done.get(), 0) == WAIT_OBJECT_0 && _state->result.pQueryRecords) {
        DnsFree(_state->result.pQueryRecords, DnsFreeRecordList);
        _state->result.pQueryRecords = nullptr;
    }
}

void DnsQuerier_base::Cancel() {
    if (WaitForSingleObject(_state->done.get(), 0) == WAIT_OBJECT_0) return;
    static const auto cancel = DnsApi<DnsCancelQueryFn>("DnsCancelQuery");
    if (cancel) cancel(&_state->cancel);
    WaitForSingleObject(_state->done.get(), kCancelWaitMs);
}

bool DnsQuerier_base::Wait(DWORD timeoutMs) { return WaitForSingleObject(_state->done.get(), timeoutMs) == WAIT_OBJECT_0; }

std::list<std::wstring> DnsQuerier_base::GetResult() {
    CSLock lock(_state->lock);
    return _state->names;
}

std::list<std::wstring> DnsQuerier_base::GetNames(const DNS_QUERY_RESULT&) { return {}; }

DnsQuerier_PTR::DnsQuerier_PTR(const std::wstring& queryName) : DnsQuerier_base(queryName, DNS_TYPE_PTR) { _start(); }

std::list<std::wstring> DnsQuerier_PTR::GetNames(const DNS_QUERY_RESULT& result) {
    std::list<std::wstring> names;
    if (result.QueryStatus != 0) return names;
    for (auto* r = result.pQueryRecords; r; r = r->pNext)
        if (r->wType == DNS_TYPE_PTR && r->Data.PTR.pNameHost) names.push_back(r->Data.PTR.pNameHost);
    return names;
}

std::unique_ptr<DnsQuerier> CreatePtrQuery(const std::wstring& queryName) {
    return CurrentResolverBackend()->StartPtrQuery(queryName);
}

}  // namespace IP
