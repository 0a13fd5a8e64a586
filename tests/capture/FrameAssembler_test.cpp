#include <gtest/gtest.h>

#include <vector>

#include "capture/ndis/FrameAssembler.h"

namespace {

constexpr GUID kFrameA = {0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr GUID kFrameB = {0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 9}};
constexpr GUID kOtherProvider = {0x2ED6006E, 0x4729, 0x4609, {0xB4, 0x23, 0x3E, 0xE7, 0xBC, 0xD6, 0x78, 0xEE}};

struct Piece {
    GUID activity;
    bool last;
    std::vector<BYTE> bytes;
    GUID provider = NDIS::kCaptureProvider;
    USHORT inType = 14;
};

// Feeds the pieces in order; the frames they completed.
std::vector<std::vector<BYTE>> Feed(NDIS::FrameAssembler& assembler, const std::vector<Piece>& pieces) {
    std::vector<std::vector<BYTE>> frames;
    for (const Piece& p : pieces) {
        NDIS::TraceFragment f;
        f.provider = p.provider;
        f.activityId = p.activity;
        f.lastPiece = p.last;
        f.inType = p.inType;
        f.bytes = p.bytes.data();
        f.size = static_cast<ULONG>(p.bytes.size());
        std::vector<BYTE> frame{0xEE};  // replaced by a completed frame
        if (assembler.Add(f, frame)) frames.push_back(frame);
    }
    return frames;
}

using Frames = std::vector<std::vector<BYTE>>;

}  // namespace

TEST(FrameAssembler, PutsFramesTogether) {
    struct Case {
        const char* what;
        std::vector<Piece> pieces;
        Frames frames;
        size_t pending;
    };
    const Case cases[] = {
        {"one piece marked last: a frame, nothing kept", {{kFrameA, true, {1, 2, 3}}}, {{1, 2, 3}}, 0},
        {"three pieces in arrival order",
         {{kFrameA, false, {1, 2}}, {kFrameA, false, {3}}, {kFrameA, true, {4, 5}}},
         {{1, 2, 3, 4, 5}},
         0},
        {"two frames interleaved",
         {{kFrameA, false, {1}}, {kFrameB, false, {9}}, {kFrameA, false, {2}}, {kFrameB, true, {8}},
          {kFrameA, true, {3}}},
         {{9, 8}, {1, 2, 3}},
         0},
        {"a whole frame while another is being gathered",
         {{kFrameA, false, {1}}, {kFrameB, true, {7, 7}}, {kFrameA, true, {2}}},
         {{7, 7}, {1, 2}},
         0},
        {"another provider changes nothing",
         {{kFrameA, false, {1}}, {kFrameA, true, {2}, kOtherProvider}, {kFrameB, true, {3}, kOtherProvider}},
         {},
         1},
        {"another input type changes nothing",
         {{kFrameA, false, {1}}, {kFrameA, true, {2}, NDIS::kCaptureProvider, 13}, {kFrameB, false, {3}, NDIS::kCaptureProvider, 0}},
         {},
         1},
        {"a frame whose last piece is lost stays until cleared", {{kFrameA, false, {1}}, {kFrameB, false, {2}}}, {}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NDIS::FrameAssembler assembler;
        EXPECT_EQ(Feed(assembler, c.pieces), c.frames);
        EXPECT_EQ(assembler.Pending(), c.pending);
        assembler.Clear();
        EXPECT_EQ(assembler.Pending(), 0u);
        // After clearing, the activity starts a new frame.
        EXPECT_EQ(Feed(assembler, {{kFrameA, true, {6}}}), Frames{{6}});
    }
}

TEST(FrameAssembler, HashIsTheXorOfTheFourWords) {
    const GUID g = {0x01020304, 0x0506, 0x0708, {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10}};
    // Words in memory order: 0x01020304, 0x07080506, 0x0C0B0A09, 0x100F0E0D.
    EXPECT_EQ(NDIS::GuidHash()(g), static_cast<size_t>(0x01020304u ^ 0x07080506u ^ 0x0C0B0A09u ^ 0x100F0E0Du));
    EXPECT_TRUE(NDIS::GuidEqual()(kFrameA, kFrameA));
    EXPECT_FALSE(NDIS::GuidEqual()(kFrameA, kFrameB));
}
