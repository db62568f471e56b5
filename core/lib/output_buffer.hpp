// Allocation of the core's answers. Large answers ask for transparent huge
// pages where the system has them: first touching 64 MiB in 4 KiB pages
// costs about four times a copy of it, in 2 MiB pages far less.
#pragma once

#include <cstddef>

#include "core/lib/raster_types.hpp"

namespace core {

Bytes zeroed_output(std::size_t size);
Bytes copied_output(ByteView source);

}  // namespace core
