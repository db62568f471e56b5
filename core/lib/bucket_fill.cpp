#include "core/lib/bucket_fill.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/lib/row_bands.hpp"

namespace core {
namespace {

double round_half_even(double value) {
    const double floor = std::floor(value);
    const double fraction = value - floor;
    if (fraction > 0.5) return floor + 1.0;
    if (fraction < 0.5) return floor;
    return std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1.0;
}

// Straight channel values for every (alpha, channel) pair, so the fill
// test costs a table read instead of a division per channel.
const std::array<std::uint8_t, 256 * 256>& straight_table() {
    static const auto table = [] {
        std::array<std::uint8_t, 256 * 256> values{};
        for (int alpha = 1; alpha < 256; ++alpha) {
            for (int channel = 0; channel < 256; ++channel) {
                const double straight = round_half_even(channel * 255.0 / alpha);
                values[alpha * 256 + channel] = static_cast<std::uint8_t>(std::min(straight, 255.0));
            }
        }
        return values;
    }();
    return table;
}

std::uint32_t load_pixel(const std::uint8_t* pixel) {
    std::uint32_t raw;
    std::memcpy(&raw, pixel, 4);
    return raw;
}

// The acceptance test of one pixel: inside the selection, and every
// channel of its straight colour within the tolerance of the seed's.
class FillTest {
public:
    // The part of the test that depends only on the row.
    struct Row {
        std::int64_t base = 0;     // index of the row's first pixel
        std::int64_t first = 0;    // columns [first, end) pass the rectangle test
        std::int64_t end = 0;
        const std::uint8_t* mask = nullptr;  // the mask row, indexed by column - mask_x
    };

    FillTest(const std::uint8_t* pixels, const FillSpec& spec, std::int64_t seed_index)
        : pixels_(pixels), spec_(spec), table_(straight_table()), width_(spec.width),
          limit_(static_cast<int>(std::floor(spec.tolerance))) {
        const std::uint8_t* seed = pixels + seed_index * 4;
        seed_raw_ = load_pixel(seed);
        for (int c = 0; c < 3; ++c) seed_straight_[c] = table_[seed[3] * 256 + seed[c]];
        seed_straight_[3] = seed[3];
    }

    Row row(std::int64_t buffer_row) const {
        Row row;
        row.base = buffer_row * width_;
        row.end = width_;
        if (!spec_.has_mask) return row;
        const std::int64_t mask_row = (spec_.height - 1 - buffer_row) - spec_.mask_y;
        if (mask_row < 0 || mask_row >= spec_.mask_height) {
            row.end = 0;
            return row;
        }
        row.first = std::max<std::int64_t>(spec_.mask_x, 0);
        row.end = std::min<std::int64_t>(std::int64_t{spec_.mask_x} + spec_.mask_width, width_);
        if (spec_.mask) row.mask = spec_.mask->data() + mask_row * spec_.mask_width;
        return row;
    }

    bool accepts(const Row& row, std::int64_t column) const {
        if (column < row.first || column >= row.end) return false;
        if (row.mask && row.mask[column - spec_.mask_x] == 0) return false;
        return colour_accepts(pixels_ + (row.base + column) * 4);
    }

    // Tolerances compare whole-number differences, so the fractional part
    // of the tolerance never matters.
    bool colour_accepts(const std::uint8_t* pixel) const {
        if (load_pixel(pixel) == seed_raw_) return true;
        const int alpha = pixel[3];
        if (std::abs(alpha - seed_straight_[3]) > limit_) return false;
        for (int c = 0; c < 3; ++c) {
            if (std::abs(table_[alpha * 256 + pixel[c]] - seed_straight_[c]) > limit_) return false;
        }
        return true;
    }

private:
    const std::uint8_t* pixels_;
    const FillSpec& spec_;
    const std::array<std::uint8_t, 256 * 256>& table_;
    std::int64_t width_;
    int limit_;
    std::uint32_t seed_raw_ = 0;
    int seed_straight_[4] = {};
};

void store_pixel(std::uint8_t* pixel, std::uint32_t raw) { std::memcpy(pixel, &raw, 4); }

// Scan-line fill of the seed's 4-connected region. Without a visited map a
// painted pixel must fail the test itself, which holds when the fill colour
// is not accepted; otherwise the map keeps painted pixels closed.
template <bool track_visited>
void fill_connected(std::uint8_t* pixels, const FillTest& test, std::int64_t width, std::int64_t height,
                    std::int64_t seed_row, std::int64_t seed_column, std::uint32_t fill_raw) {
    std::vector<std::uint8_t> visited(track_visited ? static_cast<std::size_t>(width * height) : 0);
    const auto open = [&](const FillTest::Row& row, std::int64_t column) {
        if constexpr (track_visited) {
            if (visited[row.base + column]) return false;
        }
        return test.accepts(row, column);
    };

    struct Segment {
        std::int64_t row, first, last;  // columns [first, last] of a run next to this row
    };
    std::vector<Segment> pending;

    const auto scan = [&](std::int64_t r, std::int64_t first, std::int64_t last) {
        const FillTest::Row row = test.row(r);
        for (std::int64_t column = std::max(first, row.first); column <= last;) {
            if (!open(row, column)) {
                ++column;
                continue;
            }
            std::int64_t left = column;
            if (column == first) {
                while (left > 0 && open(row, left - 1)) --left;
            }
            std::int64_t right = column;
            while (right + 1 < width && open(row, right + 1)) ++right;
            for (std::int64_t c = left; c <= right; ++c) {
                store_pixel(pixels + (row.base + c) * 4, fill_raw);
                if constexpr (track_visited) visited[row.base + c] = 1;
            }
            if (r > 0) pending.push_back({r - 1, left, right});
            if (r + 1 < height) pending.push_back({r + 1, left, right});
            column = right + 2;
        }
    };

    scan(seed_row, seed_column, seed_column);
    while (!pending.empty()) {
        const Segment segment = pending.back();
        pending.pop_back();
        scan(segment.row, segment.first, segment.last);
    }
}

void fill_matching(std::uint8_t* pixels, const FillTest& test, std::int64_t width, std::int64_t height,
                   std::uint32_t fill_raw) {
    for_row_bands(height, width * height, [&](std::int64_t first_row, std::int64_t end_row) {
        for (std::int64_t r = first_row; r < end_row; ++r) {
            const FillTest::Row row = test.row(r);
            for (std::int64_t column = row.first; column < row.end; ++column) {
                if (test.accepts(row, column)) store_pixel(pixels + (row.base + column) * 4, fill_raw);
            }
        }
    });
}

}  // namespace

std::uint8_t unpremultiply_channel(std::uint8_t channel, std::uint8_t alpha) {
    return straight_table()[alpha * 256 + channel];
}

std::array<std::uint8_t, 4> premultiplied_fill(const std::array<std::uint8_t, 4>& straight) {
    std::array<std::uint8_t, 4> value{};
    const double coverage = straight[3] / 255.0;
    for (int c = 0; c < 3; ++c) {
        value[c] = static_cast<std::uint8_t>(std::min(std::round(straight[c] * coverage), 255.0));
    }
    value[3] = straight[3];
    return value;
}

void fill_region(std::span<std::uint8_t> pixels, const FillSpec& spec) {
    const std::int64_t width = spec.width;
    const std::int64_t height = spec.height;
    const std::int64_t seed_row = height - 1 - spec.y;
    const FillTest test(pixels.data(), spec, seed_row * width + spec.x);
    if (!test.accepts(test.row(seed_row), spec.x)) return;

    const std::array<std::uint8_t, 4> fill = premultiplied_fill(spec.colour);
    const std::uint32_t fill_raw = load_pixel(fill.data());
    if (spec.global) {
        fill_matching(pixels.data(), test, width, height, fill_raw);
    } else if (test.colour_accepts(fill.data())) {
        fill_connected<true>(pixels.data(), test, width, height, seed_row, spec.x, fill_raw);
    } else {
        fill_connected<false>(pixels.data(), test, width, height, seed_row, spec.x, fill_raw);
    }
}

}  // namespace core
