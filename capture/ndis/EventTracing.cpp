#include "capture/ndis/EventTracing.h"

#include <evntcons.h>
#include <tdh.h>

#include <cstring>
#include <exception>
#include <vector>

namespace NDIS {

namespace {

using StartTraceFn = ULONG(WINAPI*)(PTRACEHANDLE, LPCWSTR, PEVENT_TRACE_PROPERTIES);
using ControlTraceFn = ULONG(WINAPI*)(TRACEHANDLE, LPCWSTR, PEVENT_TRACE_PROPERTIES, ULONG);
using EnableTraceEx2Fn = ULONG(WINAPI*)(TRACEHANDLE, LPCGUID, ULONG, UCHAR, ULONGLONG, ULONGLONG, ULONG,
                                         PENABLE_TRACE_PARAMETERS);
using OpenTraceFn = TRACEHANDLE(WINAPI*)(PEVENT_TRACE_LOGFILEW);
using ProcessTraceFn = ULONG(WINAPI*)(PTRACEHANDLE, ULONG, LPFILETIME, LPFILETIME);
using CloseTraceFn = ULONG(WINAPI*)(TRACEHANDLE);
using GetEventInformationFn = ULONG(WINAPI*)(PEVENT_RECORD, ULONG, PTDH_CONTEXT, PTRACE_EVENT_INFO, ULONG*);
using GetPropertySizeFn = ULONG(WINAPI*)(PEVENT_RECORD, ULONG, PTDH_CONTEXT, ULONG, PPROPERTY_DATA_DESCRIPTOR,
                                         ULONG*);
using GetPropertyFn = ULONG(WINAPI*)(PEVENT_RECORD, ULONG, PTDH_CONTEXT, ULONG, PPROPERTY_DATA_DESCRIPTOR, ULONG,
                                     PBYTE);

template <typename Fn>
Fn Resolve(const wchar_t* dll, const char* name) {
    HMODULE module = GetModuleHandleW(dll);
    if (!module) module = LoadLibraryExW(dll, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

// The calls, looked up once.
struct TraceApi {
    StartTraceFn startTrace = Resolve<StartTraceFn>(L"advapi32.dll", "StartTraceW");
    ControlTraceFn controlTrace = Resolve<ControlTraceFn>(L"advapi32.dll", "ControlTraceW");
    EnableTraceEx2Fn enableTraceEx2 = Resolve<EnableTraceEx2Fn>(L"advapi32.dll", "EnableTraceEx2");
    OpenTraceFn openTrace = Resolve<OpenTraceFn>(L"advapi32.dll", "OpenTraceW");
    ProcessTraceFn processTrace = Resolve<ProcessTraceFn>(L"advapi32.dll", "ProcessTrace");
    CloseTraceFn closeTrace = Resolve<CloseTraceFn>(L"advapi32.dll", "CloseTrace");
    GetEventInformationFn getEventInformation = Resolve<GetEventInformationFn>(L"tdh.dll", "TdhGetEventInformation");
    GetPropertySizeFn getPropertySize = Resolve<GetPropertySizeFn>(L"tdh.dll", "TdhGetPropertySize");
    GetPropertyFn getProperty = Resolve<GetPropertyFn>(L"tdh.dll", "TdhGetProperty");
};

const TraceApi& Api() {
    static const TraceApi api;
    return api;
}

constexpr wchar_t kFragmentName[] = L"Fragment";
constexpr ULONGLONG kLastPieceKeyword = 0x80000000ull;

// Hands every top-level "Fragment" property of the event to the sink.
void DeliverFragments(PEVENT_RECORD event) {
    const auto* sink = static_cast<const FragmentSink*>(event->UserContext);
    const TraceApi& api = Api();
    if (!sink || !*sink || !api.getEventInformation || !api.getPropertySize || !api.getProperty) return;
    ULONG size = 0;
    if (api.getEventInformation(event, 0, nullptr, nullptr, &size) != ERROR_INSUFFICIENT_BUFFER || size == 0) return;
    std::vector<ULONGLONG> infoBuffer((size + sizeof(ULONGLONG) - 1) / sizeof(ULONGLONG), 0);
    auto* info = reinterpret_cast<TRACE_EVENT_INFO*>(infoBuffer.data());
    if (api.getEventInformation(event, 0, nullptr, info, &size) != ERROR_SUCCESS) return;
    const BYTE* base = reinterpret_cast<const BYTE*>(info);
    const size_t infoBytes = infoBuffer.size() * sizeof(ULONGLONG);
    for (ULONG i = 0; i < info->TopLevelPropertyCount; ++i) {
        const EVENT_PROPERTY_INFO& property = info->EventPropertyInfoArray[i];
        if (property.NameOffset == 0 || property.NameOffset >= infoBytes) continue;
        const auto* name = reinterpret_cast<const wchar_t*>(base + property.NameOffset);
        if (wcsncmp(name, kFragmentName, (infoBytes - property.NameOffset) / sizeof(wchar_t)) != 0) continue;
        if (property.Flags & PropertyStruct) continue;
        PROPERTY_DATA_DESCRIPTOR descriptor{};
        descriptor.PropertyName = reinterpret_cast<ULONGLONG>(name);
        descriptor.ArrayIndex = 0xFFFFFFFFu;
        ULONG propertySize = 0;
        if (api.getPropertySize(event, 0, nullptr, 1, &descriptor, &propertySize) != ERROR_SUCCESS ||
            propertySize == 0)
            continue;
        std::vector<BYTE> bytes(propertySize, 0);
        if (api.getProperty(event, 0, nullptr, 1, &descriptor, propertySize, bytes.data()) != ERROR_SUCCESS)
            continue;
        TraceFragment fragment;
        fragment.provider = event->EventHeader.ProviderId;
        fragment.activityId = event->EventHeader.ActivityId;
        fragment.lastPiece = (event->EventHeader.EventDescriptor.Keyword & kLastPieceKeyword) != 0;
        fragment.inType = property.nonStructType.InType;
        fragment.bytes = bytes.data();
        fragment.size = propertySize;
        (*sink)(fragment);
    }
}

// The session's callback. Nothing may leave it into the system's frames: an
// event whose buffers cannot be had (memory ran out, or a size beyond what
// a buffer can hold) is dropped.
void WINAPI OnEventRecord(PEVENT_RECORD event) {
    try {
        DeliverFragments(event);
    } catch (const std::exception&) {
    }
}

}  // namespace

ULONG PlatformEventTracing::StartTrace(TRACEHANDLE& handle, const wchar_t* name, EVENT_TRACE_PROPERTIES* properties) {
    auto fn = Api().startTrace;
    return fn ? fn(&handle, name, properties) : ERROR_CALL_NOT_IMPLEMENTED;
}

ULONG PlatformEventTracing::ControlTrace(TRACEHANDLE handle, const wchar_t* name, EVENT_TRACE_PROPERTIES* properties,
                                         ULONG code) {
    auto fn = Api().controlTrace;
    return fn ? fn(handle, name, properties, code) : ERROR_CALL_NOT_IMPLEMENTED;
}

ULONG PlatformEventTracing::EnableProvider(TRACEHANDLE handle, const GUID& provider, UCHAR level) {
    auto fn = Api().enableTraceEx2;
    if (!fn) return ERROR_CALL_NOT_IMPLEMENTED;
    ENABLE_TRACE_PARAMETERS parameters{};
    parameters.Version = ENABLE_TRACE_PARAMETERS_VERSION;
    return fn(handle, &provider, EVENT_CONTROL_CODE_ENABLE_PROVIDER, level, 0, 0, 0, &parameters);
}

TRACEHANDLE PlatformEventTracing::OpenTrace(const wchar_t* name, const FragmentSink* sink) {
    auto fn = Api().openTrace;
    if (!fn) return static_cast<TRACEHANDLE>(~0ull);
    EVENT_TRACE_LOGFILEW logFile{};
    logFile.LoggerName = const_cast<LPWSTR>(name);
    logFile.ProcessTraceMode = PROCESS_TRACE_MODE_EVENT_RECORD | PROCESS_TRACE_MODE_REAL_TIME;
    logFile.EventRecordCallback = &OnEventRecord;
    logFile.Context = const_cast<FragmentSink*>(sink);
    return fn(&logFile);
}

ULONG PlatformEventTracing::ProcessTrace(TRACEHANDLE handle) {
    auto fn = Api().processTrace;
    return fn ? fn(&handle, 1, nullptr, nullptr) : ERROR_CALL_NOT_IMPLEMENTED;
}

ULONG PlatformEventTracing::CloseTrace(TRACEHANDLE handle) {
    auto fn = Api().closeTrace;
    return fn ? fn(handle) : ERROR_CALL_NOT_IMPLEMENTED;
}

}  // namespace NDIS
