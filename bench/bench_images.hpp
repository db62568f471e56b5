// Deterministic inputs for the benchmarks.
#pragma once

#include <cstdint>
#include <vector>

#include "core/lib/raster_types.hpp"

namespace bench {

// side × side RGBA, every pixel the same opaque colour.
core::Bytes uniform_image(int side);

// Straight RGBA that looks like a painting: a gradient sky, flat shapes
// with soft edges, brush-like strokes and a patch of paper grain.
core::Bytes painting(int width, int height);

// A closed outline of `count` points wobbling around a circle that fills
// most of a side × side canvas, like a long lasso stroke.
std::vector<core::Point> lasso_outline(int count, int side);

}  // namespace bench
