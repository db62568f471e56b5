/*
 * Two lookup tables, one undoing premultiplication and one blending over white, carry the
 * per-pixel arithmetic, so the image loops only index by alpha and channel. Each table is built on
 * first use and then only read, which lets the parallel tasks share it without locking. The
 * whole-image functions check the buffer size first, then split the work so that no two tasks
 * touch the same pixel.
 */
#include "codecs/flat_pixels.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

#include "common/parallel_tasks.hpp"

namespace codecs {
namespace {

// TABLE[a * 256 + c], built once.
using ChannelTable = std::array<std::uint8_t, 256 * 256>;

// Works in integers by comparing twice the remainder with a, so ties are detected exactly: c = 1,
// a = 2 gives 127 rest 1, a tie on an odd value, hence 128; c = 1, a = 6 gives 42 rest 3, a tie
// that stays at 42. A c above a would exceed 255, so the result is capped before the narrowing
// cast.
std::uint8_t exact_straight(unsigned c, unsigned a) {
    if (a == 0) return 0;
    const unsigned scaled = c * 255;
    unsigned value = scaled / a;
    const unsigned twice_rest = 2 * (scaled % a);
    if (twice_rest > a || (twice_rest == a && (value & 1))) ++value;
    return static_cast<std::uint8_t>(std::min(value, 255u));
}

const ChannelTable& straight_table() {
    static const ChannelTable table = [] {
        ChannelTable built{};
        for (unsigned a = 0; a < 256; ++a) {
            for (unsigned c = 0; c < 256; ++c) built[a * 256 + c] = exact_straight(c, a);
        }
        return built;
    }();
    return table;
}

const ChannelTable& over_white_table() {
    static const ChannelTable table = [] {
        ChannelTable built{};
        for (unsigned a = 0; a < 256; ++a) {
            for (unsigned s = 0; s < 256; ++s) {
                // floor(s·a/255 + 1/2): no product of two bytes is an exact half.
                built[a * 256 + s] = static_cast<std::uint8_t>((2 * s * a + 255) / 510 + 255 - a);
            }
        }
        return built;
    }();
    return table;
}

// Alpha picks a 256-byte line that serves all three colour channels. Opaque pixels are skipped
// because their line maps each value to itself.
void straighten_row(std::uint8_t* row, std::uint32_t width, const ChannelTable& table) {
    for (std::uint32_t x = 0; x < width; ++x) {
        std::uint8_t* p = row + std::size_t{x} * 4;
        const std::uint8_t a = p[3];
        if (a == 255) continue;
        const std::uint8_t* line = table.data() + std::size_t{a} * 256;
        p[0] = line[p[0]];
        p[1] = line[p[1]];
        p[2] = line[p[2]];
    }
}

// Rows handed to one thread at a time.
constexpr std::uint32_t BAND_ROWS = 64;

}  // namespace

std::uint8_t straight_channel(std::uint8_t c, std::uint8_t a) noexcept { return straight_table()[a * 256u + c]; }

std::uint8_t over_white_channel(std::uint8_t s, std::uint8_t a) noexcept { return over_white_table()[a * 256u + s]; }

// The table has static storage, so the pointer stays valid after the call and callers must not
// free it.
const std::uint8_t* over_white_lookup() noexcept { return over_white_table().data(); }

void straighten_read_back(std::span<std::uint8_t> pixels, std::uint32_t width, std::uint32_t height) {
    const std::size_t row_bytes = std::size_t{width} * 4;
    if (pixels.size() != row_bytes * height) throw std::invalid_argument("The pixels do not match the image size.");
    const ChannelTable& table = straight_table();
    // Row r swaps with row height − 1 − r; the middle row of an odd height
    // stays. Each band of pairs goes to one thread.
    const std::uint32_t pairs = (height + 1) / 2;
    const std::size_t bands = (pairs + BAND_ROWS - 1) / BAND_ROWS;
    common::run_parallel(bands, [&](std::size_t band) {
        // Local to the task, so bands never share it; rows longer than 4096 bytes (1024 pixels)
        // are swapped in several chunks.
        std::array<std::uint8_t, 4096> spare;
        const std::uint32_t first = static_cast<std::uint32_t>(band * BAND_ROWS);
        const std::uint32_t last = std::min(pairs, first + BAND_ROWS);
        for (std::uint32_t r = first; r < last; ++r) {
            std::uint8_t* top = pixels.data() + row_bytes * r;
            std::uint8_t* bottom = pixels.data() + row_bytes * (height - 1 - r);
            // In an odd height the middle row is its own partner: with 5 rows, r = 2 gives top ==
            // bottom. Straightening it in both places would divide by alpha twice.
            if (top != bottom) {
                for (std::size_t offset = 0; offset < row_bytes; offset += spare.size()) {
                    const std::size_t n = std::min(spare.size(), row_bytes - offset);
                    std::memcpy(spare.data(), top + offset, n);
                    std::memcpy(top + offset, bottom + offset, n);
                    std::memcpy(bottom + offset, spare.data(), n);
                }
                straighten_row(bottom, width, table);
            }
            straighten_row(top, width, table);
        }
    });
}

void compose_over_white(std::span<std::uint8_t> straight_rgba) {
    if (straight_rgba.size() % 4 != 0) throw std::invalid_argument("The pixels do not match the image size.");
    const ChannelTable& table = over_white_table();
    constexpr std::size_t PIXELS_PER_PIECE = 1 << 18;
    const std::size_t pixels = straight_rgba.size() / 4;
    // Rounds up so that a short last piece is still covered; an empty image yields no pieces.
    common::run_parallel((pixels + PIXELS_PER_PIECE - 1) / PIXELS_PER_PIECE, [&](std::size_t piece) {
        const std::size_t end = std::min(pixels, (piece + 1) * PIXELS_PER_PIECE);
        for (std::size_t i = piece * PIXELS_PER_PIECE; i < end; ++i) {
            std::uint8_t* p = straight_rgba.data() + i * 4;
            const std::uint8_t* line = table.data() + std::size_t{p[3]} * 256;
            p[0] = line[p[0]];
            p[1] = line[p[1]];
            p[2] = line[p[2]];
            // Set last, since the original alpha selects the table line above.
            p[3] = 255;
        }
    });
}

}  // namespace codecs
