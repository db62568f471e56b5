// connected_bits: the packed layout (word padding, bottom row first, bits
// past the width), connectivity on fixtures, a literal flood fill on large
// random masks, and the fill it serves: the region of the pixels the fill
// accepts, painted with the fill colour, is bucket_fill's answer.
#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <string>
#include <vector>

#include "core/lib/bucket_fill.hpp"
#include "core/lib/connected_bits.hpp"
#include "core/native/handle_packet.hpp"
#include "support/packets.hpp"

namespace {

using core::Bytes;

struct Grid {
    int width = 0;
    int height = 0;
    std::vector<bool> cells;  // top row first
    bool at(int x, int y) const { return cells[static_cast<std::size_t>(y) * width + x]; }
};

Grid grid(const std::vector<std::string>& rows_top_first) {
    Grid g{static_cast<int>(rows_top_first[0].size()), static_cast<int>(rows_top_first.size()), {}};
    for (const auto& row : rows_top_first) {
        for (const char c : row) g.cells.push_back(c == '#');
    }
    return g;
}

// The wire layout written out bit by bit: rows bottom first, bit k of byte
// j is column 8j + k, rows padded to whole 32-bit words.
Bytes pack(const Grid& g) {
    const std::size_t row_bytes = 4 * ((g.width + 31) / 32);
    Bytes bytes(row_bytes * g.height, 0);
    for (int y = 0; y < g.height; ++y) {
        const std::size_t row = static_cast<std::size_t>(g.height - 1 - y) * row_bytes;
        for (int x = 0; x < g.width; ++x) {
            if (g.at(x, y)) bytes[row + x / 8] |= static_cast<std::uint8_t>(1u << (x % 8));
        }
    }
    return bytes;
}

Bytes region(const Bytes& bits, int width, int height, int x, int y) {
    const auto answer = core::handle_packet(
        test_support::packet("connected_bits", {double(width), double(height), double(x), double(y)}, {bits}));
    EXPECT_TRUE(answer.ok()) << answer.error();
    return answer.ok() ? answer.value() : Bytes{};
}

// Breadth first over single pixels, straight from the definition.
Grid literal_region(const Grid& g, int x, int y) {
    Grid out{g.width, g.height, std::vector<bool>(g.cells.size(), false)};
    if (!g.at(x, y)) return out;
    std::deque<std::pair<int, int>> queue{{x, y}};
    out.cells[static_cast<std::size_t>(y) * g.width + x] = true;
    while (!queue.empty()) {
        const auto [cx, cy] = queue.front();
        queue.pop_front();
        for (const auto& [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
            const int nx = cx + dx;
            const int ny = cy + dy;
            if (nx < 0 || ny < 0 || nx >= g.width || ny >= g.height || !g.at(nx, ny)) continue;
            const std::size_t i = static_cast<std::size_t>(ny) * g.width + nx;
            if (out.cells[i]) continue;
            out.cells[i] = true;
            queue.emplace_back(nx, ny);
        }
    }
    return out;
}

struct RegionCase {
    const char* name;
    std::vector<std::string> mask;  // top row first
    int x, y;
    std::vector<std::string> region;
};

TEST(ConnectedBits, FixturesOfTheLayoutAndOfConnectivity) {
    // One path from the outer edge to the middle: all of it is one region.
    const std::vector<std::string> spiral = {"#######",
                                             "......#",
                                             "#####.#",
                                             "#...#.#",
                                             "#.###.#",
                                             "#.....#",
                                             "#######"};
    const std::vector<RegionCase> cases = {
        {"the seed row counts from the top while rows run bottom first",
         {"##.#",
          "...#"},
         0, 0,
         {"##..",
          "...."}},
        {"diagonal neighbours are not connected",
         {"#.#",
          ".#.",
          "#.#"},
         1, 1,
         {"...",
          ".#.",
          "..."}},
        {"a seed whose bit is clear gives nothing",
         {"#.#",
          "###"},
         1, 0,
         {"...",
          "..."}},
        {"runs cross word boundaries and rows join below and above",
         {"..............................######......",
          "..............................#....#......",
          "#########################.....#..#.#......",
          "........................#######..#.########"},
         0, 2,
         {"..............................######......",
          "..............................#....#......",
          "#########################.....#....#......",
          "........................#######....########"}},
        {"a spiral needs every direction", spiral, 2, 4, spiral},
    };
    for (const auto& c : cases) {
        const Grid mask = grid(c.mask);
        EXPECT_EQ(region(pack(mask), mask.width, mask.height, c.x, c.y), pack(grid(c.region))) << c.name;
    }
}

TEST(ConnectedBits, BitsPastTheWidthNeitherConnectNorComeBack) {
    // Width 33: one used bit in each row's second word. Padding bits of the
    // input are set, all of them or the few next to the last column; only
    // column 32 of the two rows belongs to the region.
    const Grid mask = grid({"#...............................#",
                            "................................#"});
    const Bytes expected = pack(grid({"................................#",
                                      "................................#"}));
    for (const std::uint8_t next_to_last : {0x0e, 0xfe}) {
        Bytes bits = pack(mask);
        for (std::size_t row = 0; row < 2; ++row) {
            bits[row * 8 + 4] |= next_to_last;
            if (next_to_last == 0xfe) bits[row * 8 + 5] = bits[row * 8 + 6] = bits[row * 8 + 7] = 0xff;
        }
        EXPECT_EQ(region(bits, 33, 2, 32, 0), expected) << int(next_to_last);
    }
}

TEST(ConnectedBits, MatchesALiteralFloodFillOnLargeRandomMasks) {
    std::mt19937 random(11);
    for (const auto& [width, height, density] : {std::tuple{1'037, 613, 0.59}, {2'048, 300, 0.7}, {65, 2'000, 0.55}}) {
        Grid g{width, height, {}};
        std::bernoulli_distribution set(density);
        for (int i = 0; i < width * height; ++i) g.cells.push_back(set(random));
        // Seed in the largest kind of region: the first set pixel near the middle.
        int x = width / 2;
        const int y = height / 2;
        while (!g.at(x, y)) ++x;
        EXPECT_EQ(region(pack(g), width, height, x, y), pack(literal_region(g, x, y))) << width << " x " << height;
    }
}

// What the page does: test every pixel as the fill does (on the GPU), take
// the seed's region of that mask natively, paint it with the fill colour.
// The result must be bucket_fill's in every mode, tolerance and selection.
TEST(ConnectedBits, TheAcceptedRegionPaintedIsTheBucketFill) {
    std::mt19937 random(5);
    const auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    for (int round = 0; round < 300; ++round) {
        const int w = uniform(1, 70);
        const int h = uniform(1, 40);
        std::vector<std::array<std::uint8_t, 4>> colours(static_cast<std::size_t>(uniform(1, 4)));
        for (auto& c : colours) {
            c[3] = static_cast<std::uint8_t>(uniform(0, 3) == 0 ? 0 : uniform(0, 1) ? 255 : uniform(1, 254));
            for (int ch = 0; ch < 3; ++ch) c[ch] = static_cast<std::uint8_t>(uniform(0, c[3]));
        }
        Bytes pixels;
        for (int i = 0; i < w * h; ++i) {
            const auto& c = colours[static_cast<std::size_t>(uniform(0, static_cast<int>(colours.size()) - 1))];
            pixels.insert(pixels.end(), c.begin(), c.end());
        }
        const int x = uniform(0, w - 1);
        const int y = uniform(0, h - 1);
        std::array<std::uint8_t, 4> colour{};
        for (auto& ch : colour) ch = static_cast<std::uint8_t>(uniform(0, 255));
        const double tolerance = uniform(0, 1) ? 0.0 : std::min(255.0, uniform(0, 600) / 4.0);
        const bool global = uniform(0, 2) == 0;
        const bool has_mask = uniform(0, 1) == 1;
        const int mask_x = uniform(-3, w);
        const int mask_y = uniform(-3, h);
        const int mask_w = has_mask ? uniform(1, w + 3) : 0;
        const int mask_h = has_mask ? uniform(1, h + 3) : 0;
        Bytes mask;
        if (has_mask && uniform(0, 1)) {
            for (int i = 0; i < mask_w * mask_h; ++i) mask.push_back(static_cast<std::uint8_t>(uniform(0, 3) ? 1 : 0));
        }

        const auto straight = [&](std::size_t i) {
            std::array<int, 4> s{};
            for (int ch = 0; ch < 3; ++ch) s[ch] = core::unpremultiply_channel(pixels[i * 4 + ch], pixels[i * 4 + 3]);
            s[3] = pixels[i * 4 + 3];
            return s;
        };
        const std::size_t seed = static_cast<std::size_t>(h - 1 - y) * w + x;
        const auto seed_colour = straight(seed);
        Grid accepted{w, h, {}};
        for (int dy = 0; dy < h; ++dy) {
            for (int dx = 0; dx < w; ++dx) {
                const std::size_t i = static_cast<std::size_t>(h - 1 - dy) * w + dx;
                bool ok = true;
                if (has_mask) {
                    const int mx = dx - mask_x;
                    const int my = dy - mask_y;
                    ok = mx >= 0 && my >= 0 && mx < mask_w && my < mask_h &&
                         (mask.empty() || mask[static_cast<std::size_t>(my) * mask_w + mx] != 0);
                }
                const auto s = straight(i);
                for (int ch = 0; ch < 4 && ok; ++ch) ok = std::abs(s[ch] - seed_colour[ch]) <= tolerance;
                accepted.cells.push_back(ok);
            }
        }
        const Bytes bits = pack(accepted);
        // A seed the selection refuses fills nothing in either mode.
        const Bytes filled_bits = !accepted.at(x, y) ? Bytes(bits.size(), 0) : global ? bits : region(bits, w, h, x, y);
        const auto fill = core::premultiplied_fill(colour);
        Bytes painted = pixels;
        const std::size_t row_bytes = core::bit_row_bytes(w);
        for (int row = 0; row < h; ++row) {
            for (int column = 0; column < w; ++column) {
                if ((filled_bits[row * row_bytes + column / 8] >> (column % 8)) & 1) {
                    std::copy(fill.begin(), fill.end(), painted.begin() + (static_cast<std::size_t>(row) * w + column) * 4);
                }
            }
        }

        const auto expected = core::handle_packet(test_support::packet(
            "bucket_fill",
            {double(w), double(h), double(x), double(y), double(colour[0]), double(colour[1]), double(colour[2]),
             double(colour[3]), tolerance, global ? 1.0 : 0.0, has_mask ? 1.0 : 0.0, double(mask_x), double(mask_y),
             double(mask_w), double(mask_h)},
            {pixels, mask}));
        ASSERT_TRUE(expected.ok()) << expected.error();
        ASSERT_EQ(painted, expected.value()) << "round " << round;
    }
}

}  // namespace
