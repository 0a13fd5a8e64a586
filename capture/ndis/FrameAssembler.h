#pragma once
// Puts the link-layer frames of the NDIS capture together from the
// "Fragment" pieces of the capture provider's events: pieces of one frame
// share the event's activity id and the last one is marked. Each stream
// keeps its own assembler and clears it when it starts and stops, so that
// a frame whose last piece was lost is not kept beyond its capture.

#include <windows.h>

#include <cstddef>
#include <unordered_map>
#include <vector>

#include "capture/ndis/EventTracing.h"

namespace NDIS {

// The NDIS packet-capture provider {2ED6006E-4729-4609-B423-3EE7BCD678EF}.
inline constexpr GUID kCaptureProvider = {0x2ED6006E, 0x4729, 0x4609, {0xB4, 0x23, 0x3E, 0xE7, 0xBC, 0xD6, 0x78, 0xEF}};
// The input type of raw bytes (TDH_INTYPE_BINARY).
inline constexpr USHORT kBinaryInType = 14;

struct GuidHash {
    // The XOR of the GUID's four 32-bit words.
    size_t operator()(const GUID& guid) const noexcept;
};
struct GuidEqual {
    bool operator()(const GUID& a, const GUID& b) const noexcept;
};

class FrameAssembler {
public:
    // Takes one piece. True when it completed a frame, which is then in
    // `frame` (its earlier content replaced); false when the piece was kept
    // for later or is not one of the capture provider's binary pieces.
    bool Add(const TraceFragment& fragment, std::vector<BYTE>& frame);
    // Drops every unfinished frame.
    void Clear() { _pieces.clear(); }
    // Frames begun and not yet finished.
    size_t Pending() const { return _pieces.size(); }

private:
    std::unordered_map<GUID, std::vector<BYTE>, GuidHash, GuidEqual> _pieces;
};

}  // namespace NDIS
