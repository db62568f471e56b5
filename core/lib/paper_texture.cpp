/*
 * Sums noise layers into one field of doubles, two lattice octaves, a rotated fibre layer and
 * per-pixel grain, then stretches the field to the full grey range. A single generator with a
 * fixed seed feeds all the layers, so the order of the layers and of the draws within them is part
 * of the result: adding, removing or moving one draw changes everything drawn after it.
 */
#include "core/lib/paper_texture.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace core {
namespace {

// mulberry32: all arithmetic on unsigned 32 bits with wrap-around.
class Mulberry32 {
public:
    explicit Mulberry32(std::uint32_t seed) : state_(seed) {}

    // Advances the state by a fixed step, then scrambles a copy of it. Dividing a 32-bit value by
    // 2^32 is exact in a double and gives a result from 0 up to but not including 1.
    double next() {
        state_ += 0x6D2B79F5u;
        std::uint32_t t = state_;
        t = (t ^ (t >> 15)) * (t | 1u);
        t ^= t + (t ^ (t >> 7)) * (t | 61u);
        return static_cast<double>(t ^ (t >> 14)) / 4294967296.0;
    }

private:
    std::uint32_t state_;
};

// Eases 0 to 1 with zero slope at both ends, so neighbouring lattice cells meet without a crease;
// 0.25 becomes 0.0625 * 2.5 = 0.15625.
double smoothstep(double f) { return f * f * (3.0 - 2.0 * f); }

// fmod keeps the sign of its first argument, so a negative remainder is shifted up: -4 with
// modulus 30 gives 26.
int euclidean_mod(double floored, int modulus) {
    const int remainder = static_cast<int>(std::fmod(floored, modulus));
    return remainder < 0 ? remainder + modulus : remainder;
}

// The outer weight moves between the v0x and v1x pairs, the inner one within each pair.
double blend(double s_outer, double s_inner, double v00, double v01, double v10, double v11) {
    return (1.0 - s_outer) * ((1.0 - s_inner) * v00 + s_inner * v01) + s_outer * ((1.0 - s_inner) * v10 + s_inner * v11);
}

// One tiling octave: a grid × grid lattice of draws, smoothly interpolated.
void add_noise_octave(std::vector<double>& field, std::vector<double>& lattice, int grid, double weight,
                      Mulberry32& random) {
    // The lattice is scratch space shared by the layers; every entry is redrawn below, so values
    // left from an earlier layer don't matter.
    lattice.resize(static_cast<std::size_t>(grid) * grid);
    for (double& value : lattice) value = random.next();
    const auto at = [&](int j, int i) { return lattice[static_cast<std::size_t>(j) * grid + i]; };
    for (int y = 0; y < paper_side; ++y) {
        const double fy = (y / 256.0) * grid;
        const double floor_y = std::floor(fy);
        const int j0 = euclidean_mod(floor_y, grid);
        // Wraps at the far edge, which makes the octave tile: for grid 48, y = 255 gives fy =
        // 47.8125, so j0 = 47 and j1 = 0.
        const int j1 = euclidean_mod(floor_y + 1.0, grid);
        const double sy = smoothstep(fy - floor_y);
        for (int x = 0; x < paper_side; ++x) {
            const double fx = (x / 256.0) * grid;
            const double floor_x = std::floor(fx);
            const int i0 = euclidean_mod(floor_x, grid);
            const int i1 = euclidean_mod(floor_x + 1.0, grid);
            const double sx = smoothstep(fx - floor_x);
            const double value = blend(sy, sx, at(j0, i0), at(j0, i1), at(j1, i0), at(j1, i1));
            field[static_cast<std::size_t>(y) * paper_side + x] += weight * value;
        }
    }
}

// A coarse lattice turned by 15 degrees, stretched into fibres.
void add_rotated_fibres(std::vector<double>& field, std::vector<double>& lattice, Mulberry32& random) {
    constexpr int rows = 110;
    // Far fewer columns than rows make each cell about 8.5 pixels long along v but only 2.3 across
    // u, which draws the noise out into strands.
    constexpr int columns = 30;
    constexpr double cos15 = 0.9659258262890683;
    constexpr double sin15 = 0.25881904510252074;
    constexpr double weight = 0.22;
    lattice.resize(rows * columns);
    for (double& value : lattice) value = random.next();
    const auto at = [&](int u, int v) { return lattice[static_cast<std::size_t>(u) * columns + v]; };
    for (int y = 0; y < paper_side; ++y) {
        for (int x = 0; x < paper_side; ++x) {
            const double xn = x / 256.0;
            const double yn = y / 256.0;
            const double u = rows * (sin15 * xn + cos15 * yn);
            // Goes negative towards the lower left, which is why the indices need a true modulus:
            // x = 0, y = 128 gives about -3.88, so ca = 26 and cb = 27.
            const double v = columns * (cos15 * xn - sin15 * yn);
            const double floor_u = std::floor(u);
            const double floor_v = std::floor(v);
            const int ra = euclidean_mod(floor_u, rows);
            const int rb = euclidean_mod(floor_u + 1.0, rows);
            const int ca = euclidean_mod(floor_v, columns);
            const int cb = euclidean_mod(floor_v + 1.0, columns);
            const double su = smoothstep(u - floor_u);
            const double sv = smoothstep(v - floor_v);
            const double value = blend(su, sv, at(ra, ca), at(ra, cb), at(rb, ca), at(rb, cb));
            field[static_cast<std::size_t>(y) * paper_side + x] += weight * value;
        }
    }
}

}  // namespace

void generate_paper_texture(std::span<std::uint8_t> out) {
    Mulberry32 random(0x9E3779B9u);
    std::vector<double> field(paper_side * paper_side, 0.0);
    std::vector<double> lattice;
    // Room for the largest lattice, so the later resizes don't reallocate; the fibres need only
    // 110 * 30 = 3300 entries.
    lattice.reserve(96 * 96);
    add_noise_octave(field, lattice, 48, 0.34, random);
    add_noise_octave(field, lattice, 96, 0.24, random);
    add_rotated_fibres(field, lattice, random);
    // One draw per pixel in row order, taken after all the lattice draws.
    for (double& value : field) value += 0.2 * random.next();

    const auto [low, high] = std::minmax_element(field.begin(), field.end());
    const double lo = *low;
    const double range = *high - lo;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // The lowest field value maps to 0 and the highest to 255. Since both extremes come from
        // the finished sum, changing any layer's weight can shift the grey of every pixel.
        const double grey = std::min(std::round(((field[i] - lo) / range) * 255.0), 255.0);
        const auto g = static_cast<std::uint8_t>(grey);
        out[i * 4 + 0] = g;
        out[i * 4 + 1] = g;
        out[i * 4 + 2] = g;
        out[i * 4 + 3] = 255;
    }
}

}  // namespace core
