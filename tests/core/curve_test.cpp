// catmull_rom through packets: counts, end points and the formula's values.
#include <gtest/gtest.h>

#include "core/native/handle_packet.hpp"
#include "support/packets.hpp"

namespace {

using core::Point;

std::vector<Point> curve(const std::vector<Point>& points, int samples) {
    const auto answer = core::handle_packet(
        test_support::packet("catmull_rom", {double(samples)}, {test_support::point_bytes(points)}));
    EXPECT_TRUE(answer.ok()) << answer.error();
    return answer.ok() ? test_support::points_from_bytes(answer.value()) : std::vector<Point>{};
}

void expect_points(const std::vector<Point>& actual, const std::vector<Point>& expected) {
    // A size mismatch leaves this helper here, before the loop could index past the shorter list.
    // ASSERT_EQ needs a function that returns void.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        // Compared exactly, without a tolerance, so expected values should be ones a double holds
        // exactly, such as -0.625.
        EXPECT_EQ(actual[i].x, expected[i].x) << "point " << i;
        EXPECT_EQ(actual[i].y, expected[i].y) << "point " << i;
    }
}

TEST(CatmullRom, TwoPointsGiveSamplesPlusOnePointsOnTheSegment) {
    const auto points = curve({{2, 3}, {10, 7}}, 16);
    ASSERT_EQ(points.size(), 17u);
    for (const Point& p : points) {
        EXPECT_GE(p.x, 2);
        EXPECT_LE(p.x, 10);
        // The line from (2, 3) to (10, 7) rises 4 over 8, written without a division. At the
        // middle, (6, 5), both sides are 16.
        EXPECT_DOUBLE_EQ((p.x - 2) * 4, (p.y - 3) * 8) << p.x << "," << p.y;
    }
    EXPECT_EQ(points.front().x, 2);
    EXPECT_EQ(points.front().y, 3);
    EXPECT_EQ(points.back().x, 10);
    EXPECT_EQ(points.back().y, 7);
}

TEST(CatmullRom, SinglePointAndOneSamplePerSpan) {
    // With one point there is no span to sample, so the count of 300 has no effect.
    expect_points(curve({{1.25, -4}}, 300), {{1.25, -4}});
    // One sample per span gives back just the control points: two spans and the closing end point
    // make three.
    expect_points(curve({{0, 0}, {10, 0}, {10, 10}}, 1), {{0, 0}, {10, 0}, {10, 10}});
}

TEST(CatmullRom, MidSamplesFollowTheSplineWithRepeatedEndPoints) {
    // First span: p0 = p1 = (0, 0), p2 = (10, 0), p3 = (10, 10), t = 0.5:
    // x = 0.5 × (5 + 30 × 0.25 - 20 × 0.125) = 5, y = 0.5 × (-10 × 0.25 + 10 × 0.125) = -0.625.
    // Second span mirrors it: p0 = (0, 0), p1 = (10, 0), p2 = p3 = (10, 10).
    expect_points(curve({{0, 0}, {10, 0}, {10, 10}}, 2), {{0, 0}, {5, -0.625}, {10, 0}, {10.625, 5}, {10, 10}});
}

}  // namespace
