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

    std::uint32_t seed_raw() const { return seed_raw_; }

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

// From column `last` (painted), paints the following whole blocks of eight
// pixels equal to `seed_raw` that end before `end`; answers the new last
// painted column.
std::int64_t paint_seed_blocks(std::uint8_t* row_pixels, std::int64_t last, std::int64_t end, std::uint32_t seed_raw,
                               std::uint32_t fill_raw) {
    constexpr int block = 8;
    while (last + block < end) {
        std::uint32_t raw[block];
        std::memcpy(raw, row_pixels + (last + 1) * 4, sizeof raw);
        bool all_seed = true;
        for (int k = 0; k < block; ++k) all_seed &= raw[k] == seed_raw;
        if (!all_seed) break;
        for (int k = 0; k < block; ++k) raw[k] = fill_raw;
        std::memcpy(row_pixels + (last + 1) * 4, raw, sizeof raw);
        last += block;
    }
    return last;
}

// Scan-line fill of the seed's 4-connected region. Without a visited map a
// painted pixel must fail the test itself, which holds when the fill colour
// is not accepted; otherwise a bitmap keeps painted pixels closed.
//
// Each pending segment is a painted run [first, last] of the row it came
// from; its neighbours in that row are painted already, so a run found
// from it is checked back toward that row only where it reaches past the
// segment.
template <bool track_visited>
void fill_connected(std::uint8_t* pixels, const FillTest& test, std::int64_t width, std::int64_t height,
                    std::int64_t seed_row, std::int64_t seed_column, std::uint32_t fill_raw) {
    std::vector<std::uint64_t> visited(track_visited ? static_cast<std::size_t>((width * height + 63) / 64) : 0);
    struct Segment {
        std::int64_t row, first, last;
        int direction;  // the segment lies at row, seen from row - direction
    };
    std::vector<Segment> pending;

    const auto scan = [&](const Segment& segment) {
        const std::int64_t r = segment.row;
        const FillTest::Row row = test.row(r);
        const auto open = [&](std::int64_t column) {
            if constexpr (track_visited) {
                const std::int64_t i = row.base + column;
                if ((visited[i >> 6] >> (i & 63)) & 1u) return false;
            }
            return test.accepts(row, column);
        };
        const auto paint = [&](std::int64_t column) {
            store_pixel(pixels + (row.base + column) * 4, fill_raw);
            if constexpr (track_visited) {
                const std::int64_t i = row.base + column;
                visited[i >> 6] |= std::uint64_t{1} << (i & 63);
            }
        };
        const std::int64_t start = std::max(segment.first, row.first);
        const std::int64_t stop = std::min(segment.last, row.end - 1);
        for (std::int64_t column = start; column <= stop;) {
            if (!open(column)) {
                ++column;
                continue;
            }
            std::int64_t left = column;
            paint(column);
            if (column == start) {
                while (left > 0 && open(left - 1)) paint(--left);
            }
            std::int64_t right = column;
            if constexpr (!track_visited) {
                // Pixels bit-identical to the seed pass the colour test;
                // take them eight at a time where no mask bytes apply.
                if (!row.mask) right = paint_seed_blocks(pixels + row.base * 4, right, row.end, test.seed_raw(), fill_raw);
            }
            while (right + 1 < width && open(right + 1)) paint(++right);

            const std::int64_t ahead = r + segment.direction;
            const std::int64_t back = r - segment.direction;
            if (ahead >= 0 && ahead < height) pending.push_back({ahead, left, right, segment.direction});
            if (back >= 0 && back < height) {
                if (left < segment.first) pending.push_back({back, left, segment.first - 1, -segment.direction});
                if (right > segment.last) pending.push_back({back, segment.last + 1, right, -segment.direction});
            }
            column = right + 2;
        }
    };

    // The seed's run, scanned as if reached from the previous row; the one
    // column that pretend segment covers is then checked in that row too.
    scan({seed_row, seed_column, seed_column, 1});
    if (seed_row > 0) pending.push_back({seed_row - 1, seed_column, seed_column, -1});
    while (!pending.empty()) {
        const Segment segment = pending.back();
        pending.pop_back();
        scan(segment);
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
