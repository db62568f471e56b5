/*
 * Looks up files that are built into the program as Brotli streams and unpacks them on request.
 * Each successful lookup decompresses afresh into a buffer the caller owns; nothing is cached.
 */
#include "assets/embedded_files.hpp"

#include <brotli/decode.h>

#include "assets/embedded_table.hpp"

namespace assets {

std::optional<shell::Asset> find_embedded_file(std::string_view path) {
    for (std::size_t i = 0; i < kEmbeddedFileCount; ++i) {
        const EmbeddedFile& file = kEmbeddedFiles[i];
        if (path != file.path) continue;
        shell::Asset asset{file.content_type, std::string(file.size, '\0')};
        // Capacity on the way in, bytes written on the way out; comparing it with file.size
        // afterwards catches a stream that is too short.
        std::size_t decoded = asset.bytes.size();
        const auto result = BrotliDecoderDecompress(file.compressed_size, file.compressed, &decoded,
                                                    reinterpret_cast<std::uint8_t*>(asset.bytes.data()));
        // The table is generated at build time, so a bad stream is a broken build.
        if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != file.size) return std::nullopt;
        return asset;
    }
    return std::nullopt;
}

// Lists the paths in table order, spelled just as find_embedded_file expects them.
std::vector<std::string> embedded_paths() {
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < kEmbeddedFileCount; ++i) paths.emplace_back(kEmbeddedFiles[i].path);
    return paths;
}

}  // namespace assets
