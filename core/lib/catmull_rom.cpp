/*
 * Fits a cubic between each pair of neighbouring points, x and y separately, and writes the
 * samples in path order. The sampler writes through a bare advancing pointer, so the caller sizes
 * the buffer from the count function first.
 */
#include "core/lib/catmull_rom.hpp"

#include <algorithm>

#include "core/wire/little_endian.hpp"

namespace core {
namespace {

// The bracketing fixes the order of the additions, so every platform gives
// the same bits.
double spline(double p0, double p1, double p2, double p3, double t) {
    const double a2 = ((2.0 * p0 - 5.0 * p1) + 4.0 * p2) - p3;
    const double a3 = ((3.0 * p1 - p0) - 3.0 * p2) + p3;
    const double t2 = t * t;
    const double t3 = t * t2;
    return 0.5 * (((2.0 * p1 + (p2 - p0) * t) + a2 * t2) + a3 * t3);
}

}  // namespace

// One point for the start plus `samples` per span: 4 points at 8 samples give 3 * 8 + 1 = 25.
std::int64_t catmull_rom_point_count(std::int64_t count, std::int32_t samples) { return (count - 1) * samples + 1; }

void sample_catmull_rom(std::span<const Point> points, std::int32_t samples, std::span<std::uint8_t> out) {
    std::uint8_t* next = out.data();
    const auto write = [&next](double x, double y) {
        wire::store_f64_le(next, x);
        wire::store_f64_le(next + 8, y);
        next += 16;
    };
    const auto last = static_cast<std::int64_t>(points.size()) - 1;
    // Reads points[0] unconditionally, so the list must not be empty; a single point has no spans
    // and yields just this one.
    write(points[0].x, points[0].y);
    for (std::int64_t i = 0; i < last; ++i) {
        const Point p0 = points[std::max<std::int64_t>(i - 1, 0)];
        const Point p1 = points[i];
        const Point p2 = points[i + 1];
        const Point p3 = points[std::min(i + 2, last)];
        // Starts at 1 because t = 0 would repeat the point the previous span ended on.
        for (std::int32_t k = 1; k <= samples; ++k) {
            const double t = static_cast<double>(k) / static_cast<double>(samples);
            write(spline(p0.x, p1.x, p2.x, p3.x, t), spline(p0.y, p1.y, p2.y, p3.y, t));
        }
    }
}

}  // namespace core
