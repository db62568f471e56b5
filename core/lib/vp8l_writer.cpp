#include "core/lib/vp8l_writer.hpp"

#include <algorithm>
#include <array>
#include <numeric>
#include <vector>

namespace core {
namespace {

constexpr int max_code_length = 15;
constexpr int max_length_code_length = 7;
constexpr int green_alphabet = 256 + 24;  // literals and backward-reference lengths
constexpr int distance_alphabet = 40;
constexpr std::array<int, 19> length_code_order = {17, 18, 0, 1, 2, 3, 4, 5, 16, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

class BitWriter {
public:
    explicit BitWriter(std::size_t expected_bytes) { bytes_.reserve(expected_bytes); }

    // Bits go out least significant first.
    void put(std::uint32_t value, int count) {
        buffer_ |= static_cast<std::uint64_t>(value) << used_;
        used_ += count;
        while (used_ >= 8) {
            bytes_.push_back(static_cast<std::uint8_t>(buffer_));
            buffer_ >>= 8;
            used_ -= 8;
        }
    }

    Bytes finish() {
        if (used_ > 0) bytes_.push_back(static_cast<std::uint8_t>(buffer_));
        buffer_ = 0;
        used_ = 0;
        return std::move(bytes_);
    }

private:
    Bytes bytes_;
    std::uint64_t buffer_ = 0;
    int used_ = 0;
};

// Code lengths of a Huffman code for the counts, none longer than
// `limit`. Counts are flattened (small ones raised) until the tree fits.
std::vector<int> limited_code_lengths(const std::vector<std::uint64_t>& counts, int limit) {
    std::vector<int> lengths(counts.size(), 0);
    std::vector<int> used;
    for (std::size_t s = 0; s < counts.size(); ++s) {
        if (counts[s] > 0) used.push_back(static_cast<int>(s));
    }
    if (used.size() < 2) {
        for (int s : used) lengths[s] = 1;
        return lengths;
    }
    for (std::uint64_t floor = 1;; floor *= 2) {
        struct Node {
            std::uint64_t weight;
            int left, right;  // -1 for leaves
            int symbol;
        };
        std::vector<Node> nodes;
        for (int s : used) nodes.push_back({std::max(counts[s], floor), -1, -1, s});
        std::sort(nodes.begin(), nodes.end(), [](const Node& a, const Node& b) {
            return a.weight < b.weight || (a.weight == b.weight && a.symbol < b.symbol);
        });
        // Two-queue construction: leaves in weight order, then merged nodes,
        // which are produced in non-decreasing weight order.
        const std::size_t leaves = nodes.size();
        std::size_t next_leaf = 0;
        std::size_t next_merged = leaves;
        const auto take = [&]() {
            if (next_leaf < leaves && (next_merged >= nodes.size() || nodes[next_leaf].weight <= nodes[next_merged].weight)) {
                return static_cast<int>(next_leaf++);
            }
            return static_cast<int>(next_merged++);
        };
        while (nodes.size() < 2 * leaves - 1) {
            const int a = take();
            const int b = take();
            nodes.push_back({nodes[a].weight + nodes[b].weight, a, b, -1});
        }
        std::vector<int> depth(nodes.size(), 0);
        int deepest = 0;
        for (std::size_t n = nodes.size(); n-- > 0;) {
            if (nodes[n].left >= 0) {
                depth[nodes[n].left] = depth[nodes[n].right] = depth[n] + 1;
            } else {
                lengths[nodes[n].symbol] = depth[n];
                deepest = std::max(deepest, depth[n]);
            }
        }
        if (deepest <= limit) return lengths;
    }
}

// Canonical codes, bit-reversed because the stream is read least
// significant bit first.
std::vector<std::uint32_t> canonical_codes(const std::vector<int>& lengths) {
    std::array<std::uint32_t, max_code_length + 2> count{};
    for (int length : lengths) ++count[length];
    count[0] = 0;
    std::array<std::uint32_t, max_code_length + 2> next{};
    std::uint32_t code = 0;
    for (int bits = 1; bits <= max_code_length + 1; ++bits) {
        code = (code + count[bits - 1]) << 1;
        next[bits] = code;
    }
    std::vector<std::uint32_t> codes(lengths.size(), 0);
    for (std::size_t s = 0; s < lengths.size(); ++s) {
        const int length = lengths[s];
        if (length == 0) continue;
        std::uint32_t value = next[length]++;
        std::uint32_t reversed = 0;
        for (int bit = 0; bit < length; ++bit) {
            reversed = (reversed << 1) | (value & 1u);
            value >>= 1;
        }
        codes[s] = reversed;
    }
    return codes;
}

struct PrefixCode {
    std::vector<int> lengths;
    std::vector<std::uint32_t> codes;

    void put(BitWriter& out, int symbol) const {
        if (lengths[symbol] > 0) out.put(codes[symbol], lengths[symbol]);
    }
};

// Writes the code for `counts` and answers it. An alphabet with at most one
// used symbol is sent as a simple code, whose symbol then costs no bits.
PrefixCode write_prefix_code(BitWriter& out, const std::vector<std::uint64_t>& counts) {
    PrefixCode code;
    code.lengths.assign(counts.size(), 0);
    code.codes.assign(counts.size(), 0);
    const auto used = std::count_if(counts.begin(), counts.end(), [](std::uint64_t c) { return c > 0; });
    if (used <= 1) {
        const int symbol = used == 0 ? 0 : static_cast<int>(std::find_if(counts.begin(), counts.end(),
                                                                          [](std::uint64_t c) { return c > 0; }) -
                                                             counts.begin());
        out.put(1, 1);  // simple code
        out.put(0, 1);  // one symbol
        if (symbol < 2) {
            out.put(0, 1);
            out.put(static_cast<std::uint32_t>(symbol), 1);
        } else {
            out.put(1, 1);
            out.put(static_cast<std::uint32_t>(symbol), 8);
        }
        return code;
    }

    code.lengths = limited_code_lengths(counts, max_code_length);
    code.codes = canonical_codes(code.lengths);

    // The lengths themselves go out as literal length symbols 0 to 15, coded
    // with a code-length code that always has two symbols or more.
    std::vector<std::uint64_t> length_counts(19, 0);
    for (int length : code.lengths) ++length_counts[length];
    if (std::count_if(length_counts.begin(), length_counts.end(), [](std::uint64_t c) { return c > 0; }) < 2) {
        ++length_counts[length_counts[0] > 0 ? 1 : 0];
    }
    const std::vector<int> length_lengths = limited_code_lengths(length_counts, max_length_code_length);
    const std::vector<std::uint32_t> length_codes = canonical_codes(length_lengths);

    int sent = 19;
    while (sent > 4 && length_lengths[length_code_order[sent - 1]] == 0) --sent;
    out.put(0, 1);  // normal code
    out.put(static_cast<std::uint32_t>(sent - 4), 4);
    for (int i = 0; i < sent; ++i) out.put(static_cast<std::uint32_t>(length_lengths[length_code_order[i]]), 3);
    out.put(0, 1);  // every symbol's length follows
    for (int length : code.lengths) out.put(length_codes[length], length_lengths[length]);
    return code;
}

// The pixels as the decoder sees them before its inverse transforms: the
// subtract-green transform (red and blue less green), then the predictor
// transform with one mode for the whole image, ClampAddSubtractFull
// (L + T - TL per channel, clamped), and the format's fixed rules for the
// first row and column.
class Residuals {
public:
    Residuals(ByteView rgba, std::int32_t width) : rgba_(rgba), width_(width) {}

    // Alpha, red, green, blue residuals of pixel i.
    std::array<int, 4> at(std::size_t i) const {
        const std::size_t x = i % static_cast<std::size_t>(width_);
        std::array<int, 4> prediction;
        if (i == 0) {
            prediction = {255, 0, 0, 0};
        } else if (i < static_cast<std::size_t>(width_)) {
            prediction = green_subtracted(i - 1);
        } else if (x == 0) {
            prediction = green_subtracted(i - width_);
        } else {
            const auto left = green_subtracted(i - 1);
            const auto top = green_subtracted(i - width_);
            const auto top_left = green_subtracted(i - width_ - 1);
            for (int c = 0; c < 4; ++c) prediction[c] = std::clamp(left[c] + top[c] - top_left[c], 0, 255);
        }
        const auto value = green_subtracted(i);
        std::array<int, 4> residual;
        for (int c = 0; c < 4; ++c) residual[c] = (value[c] - prediction[c]) & 0xff;
        return residual;
    }

private:
    std::array<int, 4> green_subtracted(std::size_t i) const {
        const std::uint8_t* p = rgba_.data() + i * 4;
        return {p[3], (p[0] - p[1]) & 0xff, p[1], (p[2] - p[1]) & 0xff};
    }

    ByteView rgba_;
    std::int64_t width_;
};

constexpr int predictor_block_bits = 9;  // the largest block the format allows
constexpr int clamp_add_subtract_full = 12;

}  // namespace

Bytes write_vp8l_bitstream(ByteView rgba, std::int32_t width, std::int32_t height) {
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::vector<std::uint64_t> green(green_alphabet, 0);
    std::vector<std::uint64_t> red(256, 0);
    std::vector<std::uint64_t> blue(256, 0);
    std::vector<std::uint64_t> alpha(256, 0);
    const std::vector<std::uint64_t> distance(distance_alphabet, 0);
    const Residuals residuals(rgba, width);
    bool alpha_used = false;
    for (std::size_t i = 0; i < pixels; ++i) {
        const auto [a, r, g, b] = residuals.at(i);
        ++alpha[a];
        ++red[r];
        ++green[g];
        ++blue[b];
        alpha_used = alpha_used || rgba[i * 4 + 3] != 255;
    }

    BitWriter out(pixels * 2 + 1024);
    out.put(0x2f, 8);
    out.put(static_cast<std::uint32_t>(width - 1), 14);
    out.put(static_cast<std::uint32_t>(height - 1), 14);
    out.put(alpha_used ? 1 : 0, 1);
    out.put(0, 3);  // version

    // Transforms, in the order the encoder applies them (the decoder
    // undoes them in reverse).
    out.put(1, 1);
    out.put(2, 2);  // subtract green
    out.put(1, 1);
    out.put(0, 2);  // predictor
    out.put(predictor_block_bits - 2, 3);
    // Its sub-image holds the mode in green for every block; with one mode
    // each channel is a one-symbol code and the pixels cost no bits.
    out.put(0, 1);  // no colour cache
    std::vector<std::uint64_t> mode(green_alphabet, 0);
    mode[clamp_add_subtract_full] = 1;
    const std::vector<std::uint64_t> zero(256, 0);
    write_prefix_code(out, mode);
    write_prefix_code(out, zero);
    write_prefix_code(out, zero);
    write_prefix_code(out, zero);
    write_prefix_code(out, distance);
    out.put(0, 1);  // no more transforms

    out.put(0, 1);  // no colour cache
    out.put(0, 1);  // one prefix code group for the whole image
    const PrefixCode green_code = write_prefix_code(out, green);
    const PrefixCode red_code = write_prefix_code(out, red);
    const PrefixCode blue_code = write_prefix_code(out, blue);
    const PrefixCode alpha_code = write_prefix_code(out, alpha);
    write_prefix_code(out, distance);
    for (std::size_t i = 0; i < pixels; ++i) {
        const auto [a, r, g, b] = residuals.at(i);
        green_code.put(out, g);
        red_code.put(out, r);
        blue_code.put(out, b);
        alpha_code.put(out, a);
    }
    return out.finish();
}

}  // namespace core
