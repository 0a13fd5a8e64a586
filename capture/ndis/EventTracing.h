#pragma once
// Real-time event tracing as the NDIS capture uses it: the session calls,
// and the events read back as the pieces of frames they carry.
//
// The platform's calls are looked up when first used, so that a system
// without them answers ERROR_CALL_NOT_IMPLEMENTED instead of refusing to
// load the program.

#include <windows.h>
#include <evntrace.h>

#include <functional>

#include "foundation/ServiceSlot.h"

namespace NDIS {

// One "Fragment" property of an event: the provider and activity of the
// event, whether it carries the last piece of its frame (keyword bit 31),
// the property's input type and its bytes (valid during the call only).
struct TraceFragment {
    GUID provider{};
    GUID activityId{};
    bool lastPiece = false;
    USHORT inType = 0;
    const BYTE* bytes = nullptr;
    ULONG size = 0;
};
using FragmentSink = std::function<void(const TraceFragment&)>;

class EventTracing {
public:
    virtual ~EventTracing() = default;
    virtual ULONG StartTrace(TRACEHANDLE& handle, const wchar_t* name, EVENT_TRACE_PROPERTIES* properties) = 0;
    virtual ULONG ControlTrace(TRACEHANDLE handle, const wchar_t* name, EVENT_TRACE_PROPERTIES* properties,
                               ULONG code) = 0;
    // EnableTraceEx2 of the provider at the level, no keywords, no time-out.
    virtual ULONG EnableProvider(TRACEHANDLE handle, const GUID& provider, UCHAR level) = 0;
    // Opens the real-time session of that name for reading; every
    // "Fragment" property of its events goes to `sink` while ProcessTrace
    // runs (the sink must outlive that). The invalid handle on failure.
    virtual TRACEHANDLE OpenTrace(const wchar_t* name, const FragmentSink* sink) = 0;
    // Delivers the events until the session stops.
    virtual ULONG ProcessTrace(TRACEHANDLE handle) = 0;
    virtual ULONG CloseTrace(TRACEHANDLE handle) = 0;
};

// The invalid handle OpenTrace gives (either width of it).
inline bool IsInvalidTraceHandle(TRACEHANDLE handle) {
    return handle == static_cast<TRACEHANDLE>(0xFFFFFFFFu) || handle == static_cast<TRACEHANDLE>(~0ull);
}

class PlatformEventTracing : public EventTracing {
public:
    ULONG StartTrace(TRACEHANDLE& handle, const wchar_t* name, EVENT_TRACE_PROPERTIES* properties) override;
    ULONG ControlTrace(TRACEHANDLE handle, const wchar_t* name, EVENT_TRACE_PROPERTIES* properties,
                       ULONG code) override;
    ULONG EnableProvider(TRACEHANDLE handle, const GUID& provider, UCHAR level) override;
    TRACEHANDLE OpenTrace(const wchar_t* name, const FragmentSink* sink) override;
    ULONG ProcessTrace(TRACEHANDLE handle) override;
    ULONG CloseTrace(TRACEHANDLE handle) override;
};

using EventTracingSlot = SYSTEM::ServiceSlot<EventTracing, PlatformEventTracing>;

}  // namespace NDIS
