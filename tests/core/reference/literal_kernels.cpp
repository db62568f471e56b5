/*
 * Computes a flood fill, a polygon mask and a 256 × 256 grey noise tile by direct loops over
 * pixels, each in a single call. The fill unpacks premultiplied pixels into a straight-alpha work
 * copy, decides on that copy and keeps it in step with the premultiplied output. The mask sends a
 * scan line through the centres of each row and fills spans by winding number. The texture sums
 * noise layers built from one random sequence, whose state is shared at file level and reset on
 * entry, so the order of the draws is part of the result and calls must not overlap.
 */
#include "reference/literal_kernels.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace reference {

core::Bytes bucket_fill(core::ByteView pixels, const core::FillSpec& s) {
    // The cast comes first so that the multiplication is done in std::size_t.
    const std::size_t n = static_cast<std::size_t>(s.width) * s.height;
    core::Bytes out(pixels.begin(), pixels.end());

    // 1. Work copy, straight alpha, ties to even (the default rounding mode).
    std::vector<std::uint8_t> work(n * 4);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t a = pixels[i * 4 + 3];
        work[i * 4 + 3] = a;
        for (int c = 0; c < 3; ++c) {
            // Avoids dividing by zero, and makes transparent pixels equal whatever colour they
            // carry, so the test below cannot tell them apart.
            if (a == 0) {
                work[i * 4 + c] = 0;
            } else {
                // Premultiplied 100 at alpha 200 is 127.5 and becomes 128, the even neighbour. A
                // colour above its alpha, such as 20 at alpha 10, would give 510, so it is capped
                // before the narrowing cast.
                const double v = std::nearbyint(pixels[i * 4 + c] * 255.0 / a);
                work[i * 4 + c] = static_cast<std::uint8_t>(v > 255.0 ? 255.0 : v);
            }
        }
    }

    // 2. Seed colour.
    const std::size_t seed = static_cast<std::size_t>(s.height - 1 - s.y) * s.width + s.x;
    // A copy, because write() later changes the seed's entry in work and the colour compared
    // against must stay put.
    const std::uint8_t seed_colour[4] = {work[seed * 4], work[seed * 4 + 1], work[seed * 4 + 2], work[seed * 4 + 3]};

    // 3. Fill values.
    std::uint8_t premultiplied[4];
    for (int c = 0; c < 3; ++c) {
        const double v = std::round(s.colour[c] * (s.colour[3] / 255.0));
        premultiplied[c] = static_cast<std::uint8_t>(v > 255.0 ? 255.0 : v);
    }
    premultiplied[3] = s.colour[3];

    // 4. The test.
    const auto accepts = [&](std::size_t i) {
        // Selection coordinates count rows from the top, while the buffer starts with the bottom
        // row: with height 2, buffer row 0 is document row 1.
        if (s.has_mask) {
            const std::int64_t column = static_cast<std::int64_t>(i % s.width);
            const std::int64_t buffer_row = static_cast<std::int64_t>(i / s.width);
            const std::int64_t document_row = s.height - 1 - buffer_row;
            const std::int64_t mx = column - s.mask_x;
            const std::int64_t my = document_row - s.mask_y;
            // The rectangle limits the fill even without mask bytes; a null mask then means that
            // the whole rectangle is selected.
            if (!(mx >= 0 && mx < s.mask_width && my >= 0 && my < s.mask_height)) return false;
            if (s.mask && (*s.mask)[static_cast<std::size_t>(my * s.mask_width + mx)] == 0) return false;
        }
        for (int c = 0; c < 4; ++c) {
            // Each channel, alpha included, is compared alone and the limit is inclusive:
            // tolerance 12.5 accepts a difference of 12 and refuses 13.
            if (std::fabs(static_cast<double>(work[i * 4 + c]) - static_cast<double>(seed_colour[c])) > s.tolerance) {
                return false;
            }
        }
        return true;
    };
    // Both buffers change together: work stays straight for later tests, out stays premultiplied
    // for the caller.
    const auto write = [&](std::size_t i) {
        for (int c = 0; c < 4; ++c) {
            work[i * 4 + c] = s.colour[c];
            out[i * 4 + c] = premultiplied[c];
        }
    };

    // A seed outside the selection fills nothing, in both modes.
    if (!accepts(seed)) return out;

    if (s.global) {
        // 5. One pass.
        for (std::size_t i = 0; i < n; ++i) {
            // The test reads only this pixel's own entry and the seed copy, so earlier writes in
            // the pass cannot influence it.
            if (accepts(i)) write(i);
        }
        return out;
    }

    // 6. Stack fill.
    std::vector<std::uint64_t> stack{seed};
    // Needed apart from the colours: the new colour may itself lie within tolerance of the seed,
    // and pixels would then be accepted again without end.
    std::vector<std::uint8_t> visited(n, 0);
    const std::size_t w = static_cast<std::size_t>(s.width);
    while (!stack.empty()) {
        const std::size_t i = stack.back();
        stack.pop_back();
        if (visited[i]) continue;
        visited[i] = 1;
        if (!accepts(i)) continue;
        write(i);
        const std::size_t column = i % w;
        const std::size_t row = i / w;
        // The column checks keep the fill from leaking from one end of a row into the neighbouring
        // row, whose pixel is adjacent in memory.
        if (column > 0) stack.push_back(i - 1);
        if (column < w - 1) stack.push_back(i + 1);
        if (i >= w) stack.push_back(i - w);
        if (row < static_cast<std::size_t>(s.height - 1)) stack.push_back(i + w);
    }
    return out;
}

// Fills by the non-zero winding rule, so an area circled twice in the same direction stays filled.
// The mask's row 0 is y0 and its column 0 is x0. An empty point list skips the edge loop, and with
// it the modulo by n, and gives an all-zero mask.
core::Bytes polygon_mask(const std::vector<core::Point>& p, std::int32_t x0, std::int32_t y0, std::int32_t width,
                         std::int32_t height) {
    core::Bytes mask(static_cast<std::size_t>(width) * height, 0);
    struct Crossing {
        double x;
        int direction;
    };
    std::vector<Crossing> crossings;
    const std::size_t n = p.size();
    for (std::int32_t r = 0; r < height; ++r) {
        const double scan_y = static_cast<double>(y0 + r) + 0.5;
        crossings.clear();
        for (std::size_t k = 0; k < n; ++k) {
            const core::Point a = p[k];
            const core::Point b = p[(k + 1) % n];
            // Half-open test: a vertex exactly on the scan line counts as above it, so an outline
            // passing through crosses once. Horizontal edges never qualify, which keeps the
            // divisor below non-zero.
            if ((a.y <= scan_y) != (b.y <= scan_y)) {
                const double x = a.x + (scan_y - a.y) * (b.x - a.x) / (b.y - a.y);
                crossings.push_back({x, b.y > a.y ? 1 : -1});
            }
        }
        if (crossings.size() >= 2) {
            std::stable_sort(crossings.begin(), crossings.end(),
                             [](const Crossing& l, const Crossing& r) { return l.x < r.x; });
        }
        int winding = 0;
        for (std::size_t k = 0; k < crossings.size(); ++k) {
            winding += crossings[k].direction;
            if (winding != 0 && k + 1 < crossings.size()) {
                const double xa = crossings[k].x;
                const double xb = crossings[k + 1].x;
                // A column is filled when its centre lies in [xa, xb). With x0 = 0, xa = 1.2 and
                // xb = 3.5 this gives from = 1 and to = 3, so columns 1 and 2; centre 3.5 is left
                // out.
                const double from = std::max(std::ceil(xa - x0 - 0.5), 0.0);
                const double to = std::min(std::ceil(xb - x0 - 0.5), static_cast<double>(width));
                for (double c = from; c < to; c += 1.0) {
                    mask[static_cast<std::size_t>(r) * width + static_cast<std::size_t>(c)] = 1;
                }
            }
        }
    }
    return mask;
}

namespace {

std::uint32_t paper_state;

// Advances the shared state and mixes it with unsigned arithmetic that wraps at 32 bits. Dividing
// by 2^32 keeps the result in [0, 1).
double draw() {
    paper_state = paper_state + 0x6D2B79F5u;
    std::uint32_t t = paper_state;
    t = (t ^ (t >> 15)) * (t | 1u);
    t = t ^ (t + (t ^ (t >> 7)) * (t | 61u));
    return static_cast<double>(t ^ (t >> 14)) / 4294967296.0;
}

double smooth(double f) { return f * f * (3 - 2 * f); }

// The remainder in C++ takes the sign of the value; this one is never negative for a positive
// modulus: wrap(-1, 30) is 29.
int wrap(int value, int modulus) { return ((value % modulus) + modulus) % modulus; }

}  // namespace

core::Bytes paper_texture() {
    paper_state = 0x9E3779B9u;
    std::vector<double> field(65536, 0.0);

    const int grids[2] = {48, 96};
    const double weights[2] = {0.34, 0.24};
    for (int octave = 0; octave < 2; ++octave) {
        const int g = grids[octave];
        std::vector<double> lattice(static_cast<std::size_t>(g) * g);
        for (int j = 0; j < g; ++j) {
            for (int i = 0; i < g; ++i) lattice[static_cast<std::size_t>(j) * g + i] = draw();
        }
        for (int y = 0; y < 256; ++y) {
            for (int x = 0; x < 256; ++x) {
                // The 256 pixels span g cells, and the last cell blends back into the first: with
                // g = 48, y = 255 gives 47.8125, so rows 47 and 0.
                const double fy = (y / 256.0) * g;
                const int j0 = wrap(static_cast<int>(std::floor(fy)), g);
                const int j1 = wrap(static_cast<int>(std::floor(fy)) + 1, g);
                const double sy = smooth(fy - std::floor(fy));
                const double fx = (x / 256.0) * g;
                const int i0 = wrap(static_cast<int>(std::floor(fx)), g);
                const int i1 = wrap(static_cast<int>(std::floor(fx)) + 1, g);
                const double sx = smooth(fx - std::floor(fx));
                const auto L = [&](int j, int i) { return lattice[static_cast<std::size_t>(j) * g + i]; };
                const double value = (1 - sy) * ((1 - sx) * L(j0, i0) + sx * L(j0, i1)) +
                                     sy * ((1 - sx) * L(j1, i0) + sx * L(j1, i1));
                field[y * 256 + x] += weights[octave] * value;
            }
        }
    }

    std::vector<double> rotated(110 * 30);
    for (int u = 0; u < 110; ++u) {
        for (int v = 0; v < 30; ++v) rotated[u * 30 + v] = draw();
    }
    const double cos15 = 0.9659258262890683;
    const double sin15 = 0.25881904510252074;
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            const double xp = x / 256.0;
            const double yp = y / 256.0;
            const double U = 110 * (sin15 * xp + cos15 * yp);
            // Turns negative towards the lower left: xp = 0 and yp = 0.5 give about -3.88, whose
            // floor -4 wraps to column 26.
            const double V = 30 * (cos15 * xp - sin15 * yp);
            const int ra = wrap(static_cast<int>(std::floor(U)), 110);
            const int rb = wrap(static_cast<int>(std::floor(U)) + 1, 110);
            const int ca = wrap(static_cast<int>(std::floor(V)), 30);
            const int cb = wrap(static_cast<int>(std::floor(V)) + 1, 30);
            const double su = smooth(U - std::floor(U));
            const double sv = smooth(V - std::floor(V));
            const auto R = [&](int u, int v) { return rotated[u * 30 + v]; };
            const double value =
                (1 - su) * ((1 - sv) * R(ra, ca) + sv * R(ra, cb)) + su * ((1 - sv) * R(rb, ca) + sv * R(rb, cb));
            field[y * 256 + x] += 0.22 * value;
        }
    }

    for (int i = 0; i < 65536; ++i) field[i] += 0.2 * draw();

    double lo = field[0];
    double hi = field[0];
    for (double v : field) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    core::Bytes out(65536 * 4);
    for (int i = 0; i < 65536; ++i) {
        // Stretches the field so that its lowest value becomes 0 and its highest 255.
        double g = std::round(((field[i] - lo) / (hi - lo)) * 255);
        if (g > 255) g = 255;
        out[i * 4] = out[i * 4 + 1] = out[i * 4 + 2] = static_cast<std::uint8_t>(g);
        out[i * 4 + 3] = 255;
    }
    return out;
}

}  // namespace reference
