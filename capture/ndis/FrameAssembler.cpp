#include "capture/ndis/FrameAssembler.h"

#include <cstring>

namespace NDIS {

size_t GuidHash::operator()(const GUID& guid) const noexcept {
    UINT32 words[4];
    std::memcpy(words, &guid, sizeof(words));
    return static_cast<size_t>(words[0] ^ words[1] ^ words[2] ^ words[3]);
}

bool GuidEqual::operator()(const GUID& a, const GUID& b) const noexcept {
    return std::memcmp(&a, &b, sizeof(GUID)) == 0;
}

bool FrameAssembler::Add(const TraceFragment& fragment, std::vector<BYTE>& frame) {
    if (!GuidEqual()(fragment.provider, kCaptureProvider) || fragment.inType != kBinaryInType) return false;
    const BYTE* begin = fragment.bytes;
    const BYTE* end = begin ? begin + fragment.size : begin;
    auto found = _pieces.find(fragment.activityId);
    if (found == _pieces.end()) {
        if (fragment.lastPiece) {
            frame.assign(begin, end);
            return true;
        }
        _pieces.emplace(fragment.activityId, std::vector<BYTE>(begin, end));
        return false;
    }
    found->second.insert(found->second.end(), begin, end);
    if (!fragment.lastPiece) return false;
    frame = std::move(found->second);
    _pieces.erase(found);
    return true;
}

}  // namespace NDIS
