/*
 * Builds the benchmark inputs from nothing but their arguments: a flat image, a painting-like
 * image and a closed outline. The two that need variety seed their own std::mt19937 with a
 * constant, so repeated runs measure the same data. No state is shared between calls, but the
 * order of draws within a call shapes the result.
 */
#include "bench_images.hpp"

#include <algorithm>
#include <cmath>
#include <random>

namespace bench {

core::Bytes uniform_image(int side) {
    core::Bytes image(static_cast<std::size_t>(side) * side * 4);
    for (std::size_t i = 0; i < image.size(); i += 4) {
        // ContiguousSameColour in bench/fill_bench.cpp paints with 40, 90, 160, 255 to match these
        // pixels, so change both together.
        image[i] = 40;
        image[i + 1] = 90;
        image[i + 2] = 160;
        image[i + 3] = 255;
    }
    return image;
}

core::Bytes painting(int width, int height) {
    core::Bytes image(static_cast<std::size_t>(width) * height * 4);
    std::mt19937 random(42);
    struct Blob {
        double x, y, r;
        std::uint8_t colour[3];
    };
    std::vector<Blob> blobs;
    for (int k = 0; k < 24; ++k) {
        // Braced initialisers run left to right, which fixes the order of the draws. Width must be
        // at least 6, or the radius takes a modulo by zero.
        blobs.push_back({random() % width * 1.0, random() % height * 1.0, 20.0 + random() % (width / 6),
                         {static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                          static_cast<std::uint8_t>(random())}});
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = image.data() + (static_cast<std::size_t>(y) * width + x) * 4;
            double r = 90 + 120.0 * y / height;
            double g = 140 + 60.0 * x / width;
            double b = 220 - 40.0 * y / height;
            for (const Blob& blob : blobs) {
                const double d = std::hypot(x - blob.x, y - blob.y);
                // Full cover from 1.5 pixels inside the rim, none at it: radius 30 at distance
                // 29.25 gives 0.75 / 1.5 = 0.5.
                const double cover = std::clamp(blob.r - d, 0.0, 1.5) / 1.5;
                r += (blob.colour[0] - r) * cover;
                g += (blob.colour[1] - g) * cover;
                b += (blob.colour[2] - b) * cover;
            }
            // Strokes: diagonal bands with a soft profile.
            const double band = std::sin((x + 2.0 * y) / 37.0);
            if (band > 0.92) {
                const double cover = (band - 0.92) / 0.08;
                r *= 1 - 0.6 * cover;
                g *= 1 - 0.6 * cover;
            }
            // Paper grain in the lower right quarter.
            if (x > width / 2 && y > height / 2) {
                // One draw from -8 to 8 for all three channels, so the grain changes brightness
                // and not hue.
                const int grain = static_cast<int>(random() % 17) - 8;
                r += grain;
                g += grain;
                b += grain;
            }
            p[0] = static_cast<std::uint8_t>(std::clamp(r, 0.0, 255.0));
            p[1] = static_cast<std::uint8_t>(std::clamp(g, 0.0, 255.0));
            p[2] = static_cast<std::uint8_t>(std::clamp(b, 0.0, 255.0));
            // Alpha ramps up from the left edge: at width 2048, x = 128 gives 255 × 128 / 256 =
            // 127.
            p[3] = (x < width / 8) ? static_cast<std::uint8_t>(255 * x / (width / 8)) : 255;
        }
    }
    return image;
}

std::vector<core::Point> lasso_outline(int count, int side) {
    std::mt19937 random(9);
    std::vector<core::Point> points;
    points.reserve(static_cast<std::size_t>(count));
    const double centre = side / 2.0;
    for (int k = 0; k < count; ++k) {
        const double angle = k * 2.0 * 3.141592653589793 / count;
        // Adds 0 to 19.99 to the radius, so the outline stays inside the canvas from a side of 250
        // up.
        const double radius = side * 0.42 + static_cast<double>(random() % 2000) / 100.0;
        points.push_back({centre + radius * std::cos(angle), centre + radius * std::sin(angle)});
    }
    return points;
}

}  // namespace bench
