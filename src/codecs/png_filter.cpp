/*
 * Turns RGBA pixels into the bytes that a PNG compresses: for each row a filter type byte, then
 * the row as differences modulo 256 from predicted values. filter_rgba_rows hands bands of rows to
 * run_parallel; each row is first scored under the five filters by cheapest_filter and then
 * written by filter_row. Predictions come from the unfiltered input, so no row waits for another's
 * result. The formulas in the two functions must agree, or the choice is made on the wrong sums.
 */
#include "codecs/png_filter.hpp"

#include <algorithm>
#include <array>
#include <utility>
#include <cstdlib>
#include <limits>
#include <stdexcept>

#include "common/parallel_tasks.hpp"

namespace codecs {
namespace {

constexpr std::size_t PIXEL_BYTES = 4;
constexpr std::uint32_t BAND_ROWS = 32;

// The Paeth predictor, without branches so that loops over it vectorize.
inline int paeth(int left, int above, int corner) {
    // With the estimate left + above - corner, the distance to left shrinks to |above - corner|,
    // and the others likewise. For left 10, above 20 and corner 12 the distances are 8, 2 and 6,
    // so above is returned.
    const int to_left = std::abs(above - corner);
    const int to_above = std::abs(left - corner);
    const int to_corner = std::abs(left + above - 2 * corner);
    const int above_or_corner = to_above <= to_corner ? above : corner;
    // The <= tests settle ties in the order left, above, corner. Decoders use the same order, so
    // changing it would give wrong pixels.
    return (to_left <= to_above && to_left <= to_corner) ? left : above_or_corner;
}

// A filtered byte read as a signed value, its magnitude: v or 256 − v.
inline unsigned magnitude(std::uint8_t v) { return std::min<unsigned>(v, static_cast<std::uint8_t>(-v)); }

// The heuristic in one pass: every filter's sum of magnitudes, the first
// of the smallest wins.
PngFilter cheapest_filter(const std::uint8_t* row, const std::uint8_t* above, std::size_t row_bytes) {
    std::uint64_t none = 0, sub = 0, up = 0, average = 0, paeth_sum = 0;
    // The first pixel has no left neighbour, so left and corner count as 0: Sub keeps the byte,
    // Average halves above alone, and paeth(0, b, 0) comes out as b.
    for (std::size_t i = 0; i < PIXEL_BYTES; ++i) {
        const std::uint8_t x = row[i];
        const std::uint8_t b = above[i];
        none += magnitude(x);
        sub += magnitude(x);
        up += magnitude(static_cast<std::uint8_t>(x - b));
        average += magnitude(static_cast<std::uint8_t>(x - (b >> 1)));
        paeth_sum += magnitude(static_cast<std::uint8_t>(x - paeth(0, b, 0)));
    }
    for (std::size_t i = PIXEL_BYTES; i < row_bytes; ++i) {
        const std::uint8_t x = row[i];
        const int a = row[i - PIXEL_BYTES];
        const int b = above[i];
        const int c = above[i - PIXEL_BYTES];
        none += magnitude(x);
        sub += magnitude(static_cast<std::uint8_t>(x - a));
        up += magnitude(static_cast<std::uint8_t>(x - b));
        // The sum is formed in int, so 255 + 255 keeps its ninth bit before the halving; only the
        // difference wraps to a byte.
        average += magnitude(static_cast<std::uint8_t>(x - ((a + b) >> 1)));
        paeth_sum += magnitude(static_cast<std::uint8_t>(x - paeth(a, b, c)));
    }
    PngFilter best = PngFilter::None;
    std::uint64_t lowest = none;
    const std::pair<PngFilter, std::uint64_t> others[] = {
        {PngFilter::Sub, sub}, {PngFilter::Up, up}, {PngFilter::Average, average}, {PngFilter::Paeth, paeth_sum}};
    for (const auto& [type, cost] : others) {
        if (cost < lowest) {
            lowest = cost;
            best = type;
        }
    }
    return best;
}

}  // namespace

// out must not be row itself: Sub, Average and Paeth read the unfiltered byte four places back,
// which writing in place would already have replaced.
void filter_row(PngFilter type, const std::uint8_t* row, const std::uint8_t* above, std::size_t row_bytes,
                std::uint8_t* out) {
    switch (type) {
        case PngFilter::None:
            for (std::size_t i = 0; i < row_bytes; ++i) out[i] = row[i];
            return;
        case PngFilter::Sub:
            for (std::size_t i = 0; i < PIXEL_BYTES; ++i) out[i] = row[i];
            for (std::size_t i = PIXEL_BYTES; i < row_bytes; ++i) out[i] = static_cast<std::uint8_t>(row[i] - row[i - PIXEL_BYTES]);
            return;
        case PngFilter::Up:
            for (std::size_t i = 0; i < row_bytes; ++i) out[i] = static_cast<std::uint8_t>(row[i] - above[i]);
            return;
        case PngFilter::Average:
            for (std::size_t i = 0; i < PIXEL_BYTES; ++i) out[i] = static_cast<std::uint8_t>(row[i] - (above[i] >> 1));
            for (std::size_t i = PIXEL_BYTES; i < row_bytes; ++i) {
                out[i] = static_cast<std::uint8_t>(row[i] - ((row[i - PIXEL_BYTES] + above[i]) >> 1));
            }
            return;
        case PngFilter::Paeth:
            for (std::size_t i = 0; i < PIXEL_BYTES; ++i) out[i] = static_cast<std::uint8_t>(row[i] - paeth(0, above[i], 0));
            for (std::size_t i = PIXEL_BYTES; i < row_bytes; ++i) {
                out[i] = static_cast<std::uint8_t>(
                    row[i] - paeth(row[i - PIXEL_BYTES], above[i], above[i - PIXEL_BYTES]));
            }
            return;
    }
}

std::vector<std::uint8_t> filter_rgba_rows(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height) {
    const std::size_t row_bytes = std::size_t{width} * PIXEL_BYTES;
    if (rgba.size() != row_bytes * height) throw std::invalid_argument("The pixels do not match the image size.");
    std::vector<std::uint8_t> filtered(height * (row_bytes + 1));
    // Serves as the row above row 0; the bands only read it.
    const std::vector<std::uint8_t> zeros(row_bytes, 0);
    // Rounds up so that a short last band is kept: 70 rows make 3 bands, the last covering rows 64
    // to 69.
    const std::size_t bands = (height + BAND_ROWS - 1) / BAND_ROWS;
    // The task captures locals by reference, so run_parallel must not return before the last band
    // has finished.
    common::run_parallel(bands, [&](std::size_t band) {
        const std::uint32_t first = static_cast<std::uint32_t>(band * BAND_ROWS);
        const std::uint32_t last = std::min<std::uint32_t>(height, first + BAND_ROWS);
        for (std::uint32_t y = first; y < last; ++y) {
            const std::uint8_t* row = rgba.data() + row_bytes * y;
            const std::uint8_t* above = y == 0 ? zeros.data() : row - row_bytes;
            const PngFilter chosen = cheapest_filter(row, above, row_bytes);
            // An output row is one byte longer than its input row: at width 2 the stride is 9, so
            // row 3 starts at byte 27 and its pixels at 28. Bands therefore write disjoint ranges.
            std::uint8_t* out = filtered.data() + (row_bytes + 1) * y;
            out[0] = static_cast<std::uint8_t>(chosen);
            filter_row(chosen, row, above, row_bytes, out + 1);
        }
    });
    return filtered;
}

}  // namespace codecs
