// polygon_mask: fixtures for orientation, pixel-centre sampling and the
// winding rule, and a differential test against the literal rasteriser.
#include <gtest/gtest.h>

#include <random>

#include "core/native/handle_packet.hpp"
#include "reference/literal_kernels.hpp"
#include "support/packets.hpp"

namespace {

using core::Bytes;
using core::Point;

Bytes polygon(const std::vector<Point>& points, int x0, int y0, int w, int h) {
    const auto answer = core::handle_packet(
        test_support::packet("polygon_mask", {double(x0), double(y0), double(w), double(h)},
                             {test_support::point_bytes(points)}));
    EXPECT_TRUE(answer.ok()) << answer.error();
    return answer.ok() ? answer.value() : Bytes{};
}

// Rows top first, '#' for 1.
Bytes mask_rows(const std::vector<std::string>& rows) {
    Bytes out;
    for (const auto& row : rows) {
        for (char c : row) out.push_back(c == '#' ? 1 : 0);
    }
    return out;
}

TEST(PolygonMask, SquareCoversExactlyItsPixels) {
    const std::vector<Point> square = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    EXPECT_EQ(polygon(square, 0, 0, 4, 4), Bytes(16, 1));
    EXPECT_EQ(polygon(square, 0, 0, 5, 4), mask_rows({"####.", "####.", "####.", "####."}));
}

TEST(PolygonMask, RowsRunTopFirstFromTheOrigin) {
    // A right triangle with its long side at the top, placed through x0 and y0.
    const std::vector<Point> triangle = {{10, 20}, {14, 20}, {10, 23}};
    EXPECT_EQ(polygon(triangle, 10, 20, 4, 3), mask_rows({"###.",
                                                          "##..",
                                                          "#..."}));
    EXPECT_EQ(polygon(triangle, 9, 19, 4, 3), mask_rows({"....",
                                                         ".###",
                                                         ".##."}));
}

TEST(PolygonMask, PixelCentresOnTheRightEdgeAreOutside) {
    // The span is [xa, xb): a centre exactly on xb is out, one on xa is in.
    const std::vector<Point> band = {{0.5, 0}, {2.5, 0}, {2.5, 1}, {0.5, 1}};
    EXPECT_EQ(polygon(band, 0, 0, 4, 1), mask_rows({"##.."}));
}

TEST(PolygonMask, NonZeroWindingFillsOverlaps) {
    // A figure eight lying on its side: two lobes of opposite direction
    // meeting at (4, 4); neither cancels the other.
    const std::vector<Point> eight = {{0, 0}, {8, 8}, {8, 0}, {0, 8}};
    const Bytes lobes = polygon(eight, 0, 0, 8, 8);
    EXPECT_EQ(lobes[4 * 8 + 1], 1);
    EXPECT_EQ(lobes[4 * 8 + 6], 1);
    EXPECT_EQ(lobes[0 * 8 + 4], 0);
    EXPECT_EQ(lobes, reference::polygon_mask(eight, 0, 0, 8, 8));

    // A pentagram: its centre is wound twice, inside by the non-zero rule
    // (the even-odd rule would leave it empty).
    const std::vector<Point> star = {{5, 0}, {8, 10}, {0, 3.5}, {10, 3.5}, {2, 10}};
    const Bytes mask = polygon(star, 0, 0, 10, 10);
    EXPECT_EQ(mask[5 * 10 + 5], 1);
    EXPECT_EQ(mask, reference::polygon_mask(star, 0, 0, 10, 10));
}

TEST(PolygonMask, DegenerateInputsFillNothing) {
    EXPECT_EQ(polygon({{1, 1}}, 0, 0, 3, 3), Bytes(9, 0));
    EXPECT_EQ(polygon({{0, 1}, {3, 1}}, 0, 0, 3, 3), Bytes(9, 0));
    EXPECT_EQ(polygon({{0, 0}, {3, 0}, {3, 3}, {0, 3}}, 100, -50, 3, 3), Bytes(9, 0));
}

std::vector<Point> random_polygon(std::mt19937& random, int count, double extent, bool on_grid) {
    std::uniform_real_distribution<double> coordinate(-extent * 0.2, extent * 1.2);
    std::vector<Point> points;
    for (int k = 0; k < count; ++k) {
        Point p{coordinate(random), coordinate(random)};
        if (on_grid) {
            // Half-pixel grid: vertices on sample lines and pixel centres,
            // horizontal edges and repeated points.
            p = {std::round(p.x * 2) / 2, std::round(p.y * 2) / 2};
        }
        points.push_back(p);
    }
    return points;
}

TEST(PolygonMask, MatchesTheLiteralRasteriserOnRandomPolygons) {
    std::mt19937 random(11);
    for (int round = 0; round < 400; ++round) {
        const int w = 1 + static_cast<int>(random() % 40);
        const int h = 1 + static_cast<int>(random() % 40);
        const int x0 = static_cast<int>(random() % 11) - 5;
        const int y0 = static_cast<int>(random() % 11) - 5;
        const int count = 1 + static_cast<int>(random() % 25);
        const auto points = random_polygon(random, count, 40, round % 2 == 0);
        ASSERT_EQ(polygon(points, x0, y0, w, h), reference::polygon_mask(points, x0, y0, w, h)) << "round " << round;
    }
}

TEST(PolygonMask, MatchesTheLiteralRasteriserOnAManyPointOutline) {
    // A jagged ring of 20,000 points, as a long lasso stroke gives.
    std::mt19937 random(5);
    std::vector<Point> ring;
    for (int k = 0; k < 20'000; ++k) {
        const double angle = k * 2 * 3.141592653589793 / 20'000;
        const double radius = 90 + static_cast<double>(random() % 1000) / 50;
        ring.push_back({128 + radius * std::cos(angle), 128 + radius * std::sin(3 * angle) * 0.9});
    }
    EXPECT_EQ(polygon(ring, 0, 0, 256, 256), reference::polygon_mask(ring, 0, 0, 256, 256));
}

}  // namespace
