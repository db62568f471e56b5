// intersect_masks, crop_mask, mask_texture and alpha_bytes on small
// asymmetric fixtures, through packets.
#include <gtest/gtest.h>

#include "core/native/handle_packet.hpp"
#include "support/packets.hpp"

namespace {

using core::Bytes;
using test_support::packet;

Bytes answer_of(const Bytes& body) {
    const auto answer = core::handle_packet(body);
    EXPECT_TRUE(answer.ok()) << answer.error();
    return answer.ok() ? answer.value() : Bytes{};
}

// The alpha channel of an RGBA answer, checking that R, G and B stay 0.
Bytes alphas(const Bytes& rgba) {
    Bytes out;
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        EXPECT_EQ(rgba[i] | rgba[i + 1] | rgba[i + 2], 0) << "pixel " << i / 4;
        out.push_back(rgba[i + 3]);
    }
    return out;
}

TEST(IntersectMasks, IndexesBothMasksFromTheirOwnRectangles) {
    // A at (0, 0) 3 × 2, B at (1, 0) 2 × 2; target (1, 0) 2 × 2.
    const Bytes a = {0, 1, 1,
                     1, 0, 1};
    const Bytes b = {1, 0,
                     1, 1};
    EXPECT_EQ(answer_of(packet("intersect_masks", {1, 0, 2, 2, 0, 0, 3, 2, 1, 0, 2, 2}, {a, b})),
              (Bytes{1, 0,
                     0, 1}));
    // An absent mask is inside everywhere; non-zero bytes count as inside.
    const Bytes a7 = {0, 7, 7,
                      7, 0, 7};
    EXPECT_EQ(answer_of(packet("intersect_masks", {1, 0, 2, 2, 0, 0, 3, 2, 1, 0, 2, 2}, {a7, {}})),
              (Bytes{1, 1,
                     0, 1}));
    EXPECT_EQ(answer_of(packet("intersect_masks", {0, 1, 2, 1, 0, 0, 3, 2, 0, 0, 3, 2}, {{}, {}})), (Bytes{1, 1}));
}

TEST(IntersectMasks, NothingInsideAnswersAnEmptyBody) {
    const Bytes left = {1, 0,
                        1, 0};
    const Bytes right = {0, 1,
                         0, 1};
    const auto answer = core::handle_packet(packet("intersect_masks", {0, 0, 2, 2, 0, 0, 2, 2, 0, 0, 2, 2},
                                                   {left, right}));
    ASSERT_TRUE(answer.ok()) << answer.error();
    EXPECT_TRUE(answer.value().empty());
}

TEST(CropMask, CopiesRowsFromTheOffsetBytesUnchanged) {
    // Source 4 wide; its height is not sent and extra rows are allowed.
    const Bytes source = {1, 2, 3, 4,
                          5, 6, 7, 8,
                          9, 10, 11, 12};
    EXPECT_EQ(answer_of(packet("crop_mask", {4, 1, 1, 3, 2}, {source})), (Bytes{6, 7, 8,
                                                                                 10, 11, 12}));
    EXPECT_EQ(answer_of(packet("crop_mask", {4, 0, 0, 2, 1}, {source})), (Bytes{1, 2}));
}

TEST(MaskTexture, PlacesTheSelectionBottomRowFirstAndClipsIt) {
    // A 2 × 2 mask at (-1, 1) on a 3 × 3 texture: its left column is off
    // the texture and its rows land on document rows 1 and 2.
    const Bytes mask = {1, 1,
                        0, 1};
    const Bytes texture = answer_of(packet("mask_texture", {3, 3, -1, 1, 2, 2}, {mask}));
    // Texture rows bottom first: document row 2, row 1, row 0.
    EXPECT_EQ(alphas(texture), (Bytes{255, 0, 0,
                                      255, 0, 0,
                                      0, 0, 0}));
    // Without a mask the whole rectangle is selected; here it sticks out at the bottom right.
    EXPECT_EQ(alphas(answer_of(packet("mask_texture", {3, 2, 1, 1, 4, 4}, {Bytes{}}))), (Bytes{0, 255, 255,
                                                                                                0, 0, 0}));
}

TEST(AlphaBytes, FlipsTheMaskRowsAndSetsOnlyAlpha) {
    EXPECT_EQ(alphas(answer_of(packet("alpha_bytes", {1, 2}, {Bytes{1, 0}}))), (Bytes{0, 255}));
    const Bytes mask = {0, 3, 0,
                        1, 1, 0};
    EXPECT_EQ(alphas(answer_of(packet("alpha_bytes", {3, 2}, {mask}))), (Bytes{255, 255, 0,
                                                                               0, 255, 0}));
    EXPECT_EQ(alphas(answer_of(packet("alpha_bytes", {2, 2}, {Bytes{}}))), Bytes(4, 255));
}

}  // namespace
