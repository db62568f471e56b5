// libFuzzer target: any bytes given to the clipboard's TIFF reader give an
// image within the pixel limit or nothing, without a crash, a leak,
// undefined behaviour or an allocation past the limit (-malloc_limit_mb).
#include <cstddef>
#include <cstdint>

#include "clipboard/tiff_image.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto image = clipboard::decode_tiff({data, size});
    if (image) {
        const std::uint64_t pixels = std::uint64_t{image->width} * image->height;
        if (pixels < 1 || pixels > clipboard::kMaxClipboardPixels || image->rgba.size() != pixels * 4) __builtin_trap();
    }
    return 0;
}
