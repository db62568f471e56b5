// SHA-256 of a byte string, as lowercase hex; for pinning golden outputs.
#pragma once

#include <string>

#include "core/lib/raster_types.hpp"

namespace test_support {

std::string sha256_hex(core::ByteView bytes);

}  // namespace test_support
