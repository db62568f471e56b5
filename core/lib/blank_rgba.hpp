// Whether RGBA pixels are all transparent or all opaque white.
#pragma once

#include <cstdint>

#include "core/lib/raster_types.hpp"

namespace core {

enum class BlankKind : std::uint8_t { neither = 0, transparent = 1, white = 2 };

BlankKind classify_blank(ByteView pixels);

}  // namespace core
