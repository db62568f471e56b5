/*
 * Classifies pixels in one pass that ends early once both blank kinds are ruled out.
 */
#include "core/lib/blank_rgba.hpp"

namespace core {

BlankKind classify_blank(ByteView pixels) {
    bool transparent = true;
    bool white = true;
    for (std::size_t i = 0; i + 3 < pixels.size() && (transparent || white); i += 4) {
        transparent = transparent && pixels[i + 3] == 0;
        white = white && pixels[i] == 255 && pixels[i + 1] == 255 && pixels[i + 2] == 255 && pixels[i + 3] == 255;
    }
    // Tested first, so input without a whole pixel counts as transparent.
    if (transparent) return BlankKind::transparent;
    return white ? BlankKind::white : BlankKind::neither;
}

}  // namespace core
