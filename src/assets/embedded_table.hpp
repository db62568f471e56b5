// The table of front-end files compiled into the executable. The build
// generates its definition from the bundled front end (tools/embed_assets).
#pragma once

#include <cstddef>
#include <cstdint>

namespace assets {

struct EmbeddedFile {
    const char* path;          // "/index.html"
    const char* content_type;  // "text/html; charset=utf-8"
    const std::uint8_t* compressed;  // Brotli stream
    std::size_t compressed_size;
    std::size_t size;          // bytes after decompression
};

extern const EmbeddedFile kEmbeddedFiles[];
extern const std::size_t kEmbeddedFileCount;

}  // namespace assets
