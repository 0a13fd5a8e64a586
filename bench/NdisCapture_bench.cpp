// NDIS capture: full-size frames (1514 bytes) arriving in three pieces each,
// put together by the frame assembler and decoded into records (columns and
// both dumps), beside a plain copy of the same pieces into one buffer per
// frame. Nothing is sent anywhere.

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "BenchClock.h"
#include "capture/ndis/FrameAssembler.h"
#include "capture/ndis/NdisFrameDecoder.h"

namespace {

constexpr size_t kFrame = 1514;
constexpr size_t kDistinct = 1024;  // different frames, used in turn
constexpr size_t kFrames = 200000;
constexpr size_t kPieceEnds[3] = {505, 1010, kFrame};

std::vector<std::vector<BYTE>> Frames() {
    std::mt19937 random(3);
    std::vector<std::vector<BYTE>> frames(kDistinct, std::vector<BYTE>(kFrame));
    for (auto& f : frames) {
        for (BYTE& b : f) b = static_cast<BYTE>(random());
        f[12] = 0x86;
        f[13] = 0xDD;
        f[14] = 0x60;
        f[14 + 6] = 6;  // TCP
    }
    return frames;
}

// The three events of frame `i` as the session hands them over.
template <typename Visit>
void Pieces(const std::vector<BYTE>& frame, size_t i, Visit visit) {
    NDIS::TraceFragment f;
    f.provider = NDIS::kCaptureProvider;
    f.inType = NDIS::kBinaryInType;
    f.activityId.Data1 = static_cast<unsigned long>(i);
    f.activityId.Data2 = static_cast<unsigned short>(i >> 16);
    size_t start = 0;
    for (size_t end : kPieceEnds) {
        f.bytes = frame.data() + start;
        f.size = static_cast<ULONG>(end - start);
        f.lastPiece = end == kFrame;
        visit(f);
        start = end;
    }
}

// The piece appended to the frame's buffer, nothing else.
void PlainCopy(std::vector<BYTE>& whole, const NDIS::TraceFragment& f) {
    const size_t at = whole.size();
    whole.resize(at + f.size);
    std::memcpy(whole.data() + at, f.bytes, f.size);
}

}  // namespace

int main() {
    const auto frames = Frames();
    size_t check = 0;

    BenchClock copyClock;
    for (size_t i = 0; i < kFrames; ++i) {
        std::vector<BYTE> whole;
        Pieces(frames[i % kDistinct], i, [&](const NDIS::TraceFragment& f) { PlainCopy(whole, f); });
        check += whole[i % kFrame];
    }
    const double copyRate = static_cast<double>(kFrames) / copyClock.Seconds();

    NDIS::FrameAssembler assembler;
    BenchClock assembleClock;
    for (size_t i = 0; i < kFrames; ++i) {
        std::vector<BYTE> whole;
        Pieces(frames[i % kDistinct], i, [&](const NDIS::TraceFragment& f) { assembler.Add(f, whole); });
        check += whole[i % kFrame];
    }
    const double assembleRate = static_cast<double>(kFrames) / assembleClock.Seconds();

    // The plain copy followed by the same decoding.
    BenchClock copyDecodeClock;
    for (size_t i = 0; i < kFrames; ++i) {
        std::vector<BYTE> whole;
        Pieces(frames[i % kDistinct], i, [&](const NDIS::TraceFragment& f) { PlainCopy(whole, f); });
        PacketRecord record;
        NDIS::DecodeFrame(record, {whole.data(), whole.size()}, 0);
        check += record.hexDump.size();
    }
    const double copyDecodeRate = static_cast<double>(kFrames) / copyDecodeClock.Seconds();

    size_t decoded = 0;
    BenchClock fullClock;
    for (size_t i = 0; i < kFrames; ++i) {
        std::vector<BYTE> whole;
        Pieces(frames[i % kDistinct], i, [&](const NDIS::TraceFragment& f) { assembler.Add(f, whole); });
        PacketRecord record;
        if (NDIS::DecodeFrame(record, {whole.data(), whole.size()}, 0)) ++decoded;
        check += record.hexDump.size();
    }
    const double fullRate = static_cast<double>(kFrames) / fullClock.Seconds();

    std::printf("ndis: plain copy of 3 pieces into one buffer per 1514-byte frame: %.0f frames/s\n", copyRate);
    std::printf("ndis: reassembly of the same pieces: %.0f frames/s; %.0f%% of the plain copy (floor 50%%)\n",
                assembleRate, 100.0 * assembleRate / copyRate);
    std::printf("ndis: reassembly and decoding (record, hex and text dump): %.0f frames/s (floor 81300: 1 GbE of "
                "full-size frames); %.0f%% of the plain copy, %.0f%% of the plain copy with the same decoding "
                "(%.0f frames/s) [%zu decoded, %zu]\n",
                fullRate, 100.0 * fullRate / copyRate, 100.0 * fullRate / copyDecodeRate, copyDecodeRate, decoded,
                check);
    return 0;
}
