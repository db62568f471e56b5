#include "core/lib/connected_bits.hpp"

#include <algorithm>
#include <bit>
#include <vector>

namespace core {
namespace {

constexpr std::uint32_t all_bits = ~std::uint32_t{0};

// Words are little-endian on the wire, whatever the host's byte order.
std::uint32_t load_word(const std::uint8_t* bytes) {
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{bytes[3]} << 24;
}

void store_word(std::uint8_t* bytes, std::uint32_t word) {
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(word >> (8 * i));
}

// Bits first..last (0 to 31) of a word.
std::uint32_t bit_span(int first, int last) {
    const std::uint32_t up_to_last = last == 31 ? all_bits : (std::uint32_t{1} << (last + 1)) - 1;
    return up_to_last & (all_bits << first);
}

// The input bits (padding cleared) and the region found so far, as words.
class BitPlanes {
public:
    BitPlanes(ByteView mask, std::int64_t width, std::int64_t height)
        : words_per_row_(static_cast<std::size_t>((width + 31) / 32)), width_(width), height_(height),
          input_(words_per_row_ * static_cast<std::size_t>(height)), region_(input_.size()) {
        const std::uint32_t last_word = width % 32 == 0 ? all_bits : bit_span(0, static_cast<int>(width % 32) - 1);
        for (std::size_t i = 0; i < input_.size(); ++i) {
            input_[i] = load_word(mask.data() + i * 4);
            if (i % words_per_row_ == words_per_row_ - 1) input_[i] &= last_word;
        }
    }

    std::int64_t height() const { return height_; }

    bool set(std::int64_t row, std::int64_t column) const { return (input_[index(row, column)] >> (column & 31)) & 1u; }

    // The last column of the run of set input bits that holds `column`.
    std::int64_t run_end(std::int64_t row, std::int64_t column) const {
        for (;;) {
            const int offset = static_cast<int>(column & 31);
            const int ones = std::countr_one(input_[index(row, column)] >> offset);
            if (ones < 32 - offset) return column + ones - 1;
            column += ones;
            if (column >= width_) return width_ - 1;
        }
    }

    // The first column of the run of set input bits that holds `column`.
    std::int64_t run_start(std::int64_t row, std::int64_t column) const {
        for (;;) {
            const int offset = static_cast<int>(column & 31);
            const int ones = std::countl_one(input_[index(row, column)] << (31 - offset));
            if (ones <= offset) return column - ones + 1;
            column -= ones;
            if (column < 0) return 0;
        }
    }

    // The first column in [first, last] that is set in the input and not
    // yet in the region, or -1.
    std::int64_t next_open(std::int64_t row, std::int64_t first, std::int64_t last) const {
        for (std::int64_t column = first; column <= last; column = (column | 31) + 1) {
            const std::size_t i = index(row, column);
            const std::uint32_t open = input_[i] & ~region_[i] & (all_bits << (column & 31));
            if (open != 0) {
                const std::int64_t found = (column & ~std::int64_t{31}) + std::countr_zero(open);
                return found <= last ? found : -1;
            }
        }
        return -1;
    }

    void mark(std::int64_t row, std::int64_t first, std::int64_t last) {
        while (first <= last) {
            const std::int64_t word_last = std::min(last, first | 31);
            region_[index(row, first)] |= bit_span(static_cast<int>(first & 31), static_cast<int>(word_last & 31));
            first = word_last + 1;
        }
    }

    void write_region(std::span<std::uint8_t> out) const {
        for (std::size_t i = 0; i < region_.size(); ++i) store_word(out.data() + i * 4, region_[i]);
    }

private:
    std::size_t index(std::int64_t row, std::int64_t column) const {
        return static_cast<std::size_t>(row) * words_per_row_ + static_cast<std::size_t>(column >> 5);
    }

    std::size_t words_per_row_;
    std::int64_t width_;
    std::int64_t height_;
    std::vector<std::uint32_t> input_;
    std::vector<std::uint32_t> region_;
};

}  // namespace

std::size_t bit_row_bytes(std::int32_t width) { return 4 * ((static_cast<std::size_t>(width) + 31) / 32); }

void connected_bits(ByteView mask, std::span<std::uint8_t> region, std::int32_t width, std::int32_t height,
                    std::int32_t x, std::int32_t y) {
    BitPlanes planes(mask, width, height);
    const std::int64_t seed_row = std::int64_t{height} - 1 - y;
    if (!planes.set(seed_row, x)) return;

    // A pending segment is a run taken in a neighbouring row: the runs of
    // `row` that touch its columns belong to the region too. Whole runs are
    // taken at once, so a run is either wholly in the region or not at all.
    struct Segment {
        std::int64_t row, first, last;
    };
    std::vector<Segment> pending;
    const auto take_run = [&](std::int64_t row, std::int64_t column) {
        const std::int64_t first = planes.run_start(row, column);
        const std::int64_t last = planes.run_end(row, column);
        planes.mark(row, first, last);
        if (row > 0) pending.push_back({row - 1, first, last});
        if (row + 1 < planes.height()) pending.push_back({row + 1, first, last});
        return last;
    };
    take_run(seed_row, x);
    while (!pending.empty()) {
        const Segment segment = pending.back();
        pending.pop_back();
        std::int64_t column = segment.first;
        while ((column = planes.next_open(segment.row, column, segment.last)) >= 0) {
            column = take_run(segment.row, column) + 2;
        }
    }
    planes.write_region(region);
}

}  // namespace core
