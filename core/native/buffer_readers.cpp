/*
 * Checks packet buffers against the sizes that the arguments claim. The pixel limit is tested
 * before a length is compared or computed, so an operation learns of an oversized rectangle before
 * it allocates output. Buffers are indexed without a bounds test, which relies on the packet's
 * counts having been matched to the operation first.
 */
#include "core/native/buffer_readers.hpp"

#include <cmath>
#include <string>

#include "core/wire/little_endian.hpp"
#include "core/wire/refusal_texts.hpp"

namespace core {
namespace {

Refusal refuse(std::string_view text) { return Refusal{std::string(text)}; }

bool within_limit(std::int32_t width, std::int32_t height) {
    return std::int64_t{width} * std::int64_t{height} <= max_core_pixels;
}

}  // namespace

Checked<MaskView> mask_arg(std::span<const wire::Buffer> buffers, std::size_t index, std::int32_t width,
                           std::int32_t height) {
    if (!within_limit(width, height)) return refuse(texts::image_too_large);
    const wire::Buffer buffer = buffers[index];
    // A 0 × 0 mask passes only through this branch: with any bytes in the buffer the length test
    // below refuses it.
    if (buffer.empty()) return MaskView{};
    if (buffer.size() != static_cast<std::uint64_t>(std::int64_t{width} * height)) {
        return refuse(texts::mask_length_mismatch);
    }
    return MaskView{buffer};
}

Checked<std::size_t> output_len(std::int32_t width, std::int32_t height, std::size_t bytes_per_pixel) {
    if (!within_limit(width, height)) return refuse(texts::image_too_large);
    return static_cast<std::size_t>(std::int64_t{width} * height) * bytes_per_pixel;
}

Checked<std::vector<Point>> point_arg(std::span<const wire::Buffer> buffers) {
    const wire::Buffer buffer = buffers[0];
    // Each point is two 8-byte doubles, x then y, so 32 bytes make 2 points and 40 bytes are
    // refused.
    if (buffer.size() % 16 != 0 || buffer.size() < 16 || buffer.size() > max_points * 16) {
        return refuse(texts::invalid_point_buffer);
    }
    std::vector<Point> points(buffer.size() / 16);
    for (std::size_t i = 0; i < points.size(); ++i) {
        points[i] = {wire::load_f64_le(buffer.data() + i * 16), wire::load_f64_le(buffer.data() + i * 16 + 8)};
    }
    for (const Point& point : points) {
        for (const double value : {point.x, point.y}) {
            // The finite test is needed for NaN, which compares false with the limit and would
            // slip past it.
            if (!std::isfinite(value) || std::abs(value) > max_coordinate) return refuse(texts::invalid_point_coordinate);
        }
    }
    return points;
}

}  // namespace core
