// The largest single request to operator new since the last reset, to show
// that a reader refuses a huge declared size before it makes the pixel
// buffer. Linking this replaces operator new for the whole test program.
#pragma once

#include <cstddef>

namespace allocation_probe {

void reset();
std::size_t largest();

}  // namespace allocation_probe
