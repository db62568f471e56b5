/*
 * Compresses a buffer into one zlib stream by deflating its chunks in parallel, each with a
 * deflater of its own. Every chunk but the last ends with a sync flush, which stops at a byte
 * boundary without closing the stream, so the outputs can simply be joined. The calling thread
 * then writes the header, the pieces in index order and the checksum, which it combines from the
 * checksums of the pieces.
 */
#include "common/parallel_deflate.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <stdexcept>

#include "common/parallel_tasks.hpp"

namespace common {
namespace {

// Deflate matches reach back at most this far, so a longer dictionary would bring nothing.
constexpr std::size_t WINDOW_BYTES = 32 * 1024;

struct Piece {
    std::vector<std::uint8_t> deflated;
    // The Adler-32 value of empty input.
    std::uint32_t adler = 1;
};

// The two header bytes zlib itself writes for this level: deflate with a
// 32 KiB window, the level's class, no preset dictionary, and the check
// bits that make the pair a multiple of 31.
std::array<std::uint8_t, 2> zlib_header(int level) {
    const unsigned level_class = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    unsigned header = (Z_DEFLATED + ((15 - 8) << 4)) << 8;
    header |= level_class << 6;
    // For level 6 the pair is 0x7880, which leaves 3 modulo 31, so 28 is added and the result is
    // 0x789C. At most 31 is added, which stays within the five check bits.
    header += 31 - header % 31;
    return {static_cast<std::uint8_t>(header >> 8), static_cast<std::uint8_t>(header & 0xff)};
}

// Z_BUF_ERROR passes because it only says that no progress was possible; run then decides whether
// to go on with a larger buffer.
void check(int status) {
    if (status == Z_MEM_ERROR) throw std::bad_alloc();
    if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
        throw std::runtime_error("zlib refused the deflate parameters");
    }
}

class RawDeflater {
public:
    RawDeflater(int level, DeflateStrategy strategy) {
        const int zlib_strategy = strategy == DeflateStrategy::Filtered ? Z_FILTERED : Z_DEFAULT_STRATEGY;
        // Negative window bits select raw deflate, without the header and trailer that would
        // otherwise surround every piece.
        check(deflateInit2(&stream_, level, Z_DEFLATED, -15, 8, zlib_strategy));
    }
    ~RawDeflater() { deflateEnd(&stream_); }
    RawDeflater(const RawDeflater&) = delete;
    RawDeflater& operator=(const RawDeflater&) = delete;

    // Call before run, so that matches can point into the preceding data. The dictionary itself is
    // not written to the output.
    void prime(std::span<const std::uint8_t> dictionary) {
        check(deflateSetDictionary(&stream_, dictionary.data(), static_cast<uInt>(dictionary.size())));
    }

    // All of input, ended with flush (Z_SYNC_FLUSH or Z_FINISH).
    std::vector<std::uint8_t> run(std::span<const std::uint8_t> input, int flush) {
        std::vector<std::uint8_t> out(deflateBound(&stream_, static_cast<uLong>(input.size())) + 16);
        stream_.next_in = const_cast<Bytef*>(input.data());
        stream_.avail_in = static_cast<uInt>(input.size());
        std::size_t used = 0;
        for (;;) {
            // Set again on every pass, because growing the vector may have moved its storage.
            stream_.next_out = out.data() + used;
            stream_.avail_out = static_cast<uInt>(out.size() - used);
            const int status = deflate(&stream_, flush);
            check(status);
            used = out.size() - stream_.avail_out;
            // Finishing is complete only at Z_STREAM_END. A sync flush is complete once output
            // space is left over; a full buffer may mean that more is still pending.
            const bool done = flush == Z_FINISH ? status == Z_STREAM_END : stream_.avail_out != 0;
            if (done) break;
            out.resize(out.size() * 2);
        }
        out.resize(used);
        return out;
    }

private:
    z_stream stream_{};
};

}  // namespace

std::vector<std::uint8_t> zlib_compress_parallel(std::span<const std::uint8_t> data, const DeflateOptions& options) {
    if (options.level < 0 || options.level > 9) throw std::invalid_argument("The compression level must be 0 to 9.");
    if (options.chunk_bytes == 0) throw std::invalid_argument("The chunk size must be at least 1 byte.");
    // A chunk's length must fit zlib's unsigned int.
    const std::size_t chunk = std::min<std::size_t>(options.chunk_bytes, std::size_t{1} << 30);
    // Rounds up, so 2,500 bytes in chunks of 1,000 make three pieces. Empty data still gets one
    // piece, since the stream needs a final block.
    const std::size_t count = std::max<std::size_t>(1, (data.size() + chunk - 1) / chunk);
    std::vector<Piece> pieces(count);
    run_parallel(
        count,
        [&](std::size_t index) {
            const std::size_t start = index * chunk;
            const auto input = data.subspan(start, std::min(chunk, data.size() - start));
            RawDeflater deflater(options.level, options.strategy);
            // The window comes from the uncompressed input, so no chunk has to wait for the one
            // before it.
            if (start > 0) {
                const std::size_t window = std::min(WINDOW_BYTES, start);
                deflater.prime(data.subspan(start - window, window));
            }
            // Each task writes only its own element, and the vector is not resized meanwhile, so
            // no lock is needed.
            Piece& piece = pieces[index];
            piece.deflated = deflater.run(input, index + 1 == count ? Z_FINISH : Z_SYNC_FLUSH);
            piece.adler = static_cast<std::uint32_t>(adler32_z(1, input.data(), input.size()));
        },
        options.threads);

    // Two header bytes and the four bytes of the Adler-32 trailer.
    std::size_t total = 2 + 4;
    for (const Piece& piece : pieces) total += piece.deflated.size();
    std::vector<std::uint8_t> stream(total);
    const auto header = zlib_header(options.level);
    stream[0] = header[0];
    stream[1] = header[1];
    std::size_t used = 2;
    uLong adler = 1;
    for (std::size_t index = 0; index < count; ++index) {
        const Piece& piece = pieces[index];
        if (!piece.deflated.empty()) std::memcpy(stream.data() + used, piece.deflated.data(), piece.deflated.size());
        used += piece.deflated.size();
        const std::size_t length = std::min(chunk, data.size() - index * chunk);
        // Combining needs the uncompressed length of the appended piece, and the order of the
        // pieces matters.
        adler = adler32_combine(adler, piece.adler, static_cast<z_off_t>(length));
    }
    // The zlib format stores the checksum with its most significant byte first.
    for (int shift = 24; shift >= 0; shift -= 8) stream[used++] = static_cast<std::uint8_t>(adler >> shift);
    return stream;
}

}  // namespace common
