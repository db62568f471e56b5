// The parallel zlib stream: plain zlib inflates it to the input, its
// trailer is the input's Adler-32, and chunks really see their predecessor.
#include <gtest/gtest.h>

#include <zlib.h>

#include <atomic>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <vector>

#include "common/parallel_deflate.hpp"
#include "common/parallel_tasks.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

// zlib's own one-pass inflate; fails the test on any error, a checksum
// mismatch included.
Bytes inflate_all(const Bytes& stream, std::size_t expected) {
    // The one spare byte makes a stream that inflates to too much show up as a longer result
    // instead of being cut to the right size. It also gives zlib a non-null output pointer when
    // nothing is expected.
    Bytes out(expected + 1);
    z_stream z{};
    EXPECT_EQ(inflateInit(&z), Z_OK);
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    // The whole stream and all the room are handed over at once, so a single call has to reach the
    // end. Z_STREAM_END comes only after the final block and a matching Adler-32.
    const int status = inflate(&z, Z_FINISH);
    EXPECT_EQ(status, Z_STREAM_END) << (z.msg ? z.msg : "");
    EXPECT_EQ(z.avail_in, 0u) << "bytes after the stream's end";
    // What zlib left unused is taken off: for a correct stream that is the spare byte, which
    // leaves exactly the expected size.
    out.resize(out.size() - z.avail_out);
    inflateEnd(&z);
    return out;
}

// Reads the last four bytes, most significant first, as zlib stores its checksum. The stream must
// hold at least four bytes, or n - 4 wraps around.
std::uint32_t trailer(const Bytes& stream) {
    const std::size_t n = stream.size();
    return (std::uint32_t{stream[n - 4]} << 24) | (std::uint32_t{stream[n - 3]} << 16) | (std::uint32_t{stream[n - 2]} << 8) |
           stream[n - 1];
}

// Noisy but compressible bytes: a random walk.
Bytes walk(std::size_t n, unsigned seed) {
    std::mt19937 random(seed);
    Bytes bytes(n);
    std::uint8_t value = 128;
    // Each step is between -3 and 3. The sum is unsigned and the cast keeps it modulo 256, so a
    // value of 1 with remainder 0 goes to 254.
    for (auto& byte : bytes) byte = value = static_cast<std::uint8_t>(value + random() % 7 - 3);
    return bytes;
}

TEST(ParallelDeflate, InflatesToTheInputAroundChunkBoundaries) {
    constexpr std::size_t CHUNK = 1000;
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, CHUNK - 1, CHUNK, CHUNK + 1, 2 * CHUNK, 2 * CHUNK + 1,
                                   37 * CHUNK + 123}) {
        const Bytes input = walk(size, static_cast<unsigned>(size));
        // The inner call with a null buffer returns Adler-32's starting value, 1, which is
        // therefore also the trailer expected for the empty input.
        const auto adler = static_cast<std::uint32_t>(adler32_z(adler32_z(0, nullptr, 0), input.data(), input.size()));
        for (const auto strategy : {common::DeflateStrategy::Default, common::DeflateStrategy::Filtered}) {
            // Chunks of 1000 bytes put the sizes on either side of a boundary: 2001 bytes leave a
            // last chunk of one byte, and 37123 bytes need 38 chunks, far more than the four
            // threads.
            const Bytes stream = common::zlib_compress_parallel(
                input, {.level = 6, .strategy = strategy, .chunk_bytes = CHUNK, .threads = 4});
            EXPECT_EQ(inflate_all(stream, size), input) << size << " bytes";
            EXPECT_EQ(trailer(stream), adler) << size << " bytes";
        }
    }
}

TEST(ParallelDeflate, TheHeaderIsZlibsOwnForEachLevel) {
    const Bytes input = walk(5000, 1);
    // The second header byte holds a two-bit hint of the level. These levels cover its four
    // values: 0 and 1 share one, while 5, 6 and 9 have one each.
    for (const int level : {0, 1, 5, 6, 9}) {
        Bytes reference(compressBound(static_cast<uLong>(input.size())));
        uLongf reference_size = static_cast<uLongf>(reference.size());
        ASSERT_EQ(compress2(reference.data(), &reference_size, input.data(), static_cast<uLong>(input.size()), level), Z_OK);
        const Bytes stream = common::zlib_compress_parallel(input, {.level = level, .chunk_bytes = 777});
        EXPECT_EQ(stream[0], reference[0]) << "level " << level;
        EXPECT_EQ(stream[1], reference[1]) << "level " << level;
        EXPECT_EQ(inflate_all(stream, input.size()), input) << "level " << level;
    }
}

TEST(ParallelDeflate, EachChunkMatchesIntoTheOneBefore) {
    // One incompressible block repeated: only a chunk primed with what came
    // before it can point back instead of storing the block again.
    const Bytes block = [] {
        std::mt19937 random(7);
        // 20000 bytes is less than deflate's 32 KiB window, so the same byte in the previous copy
        // is still within reach.
        Bytes bytes(20000);
        for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
        return bytes;
    }();
    Bytes input;
    for (int i = 0; i < 12; ++i) input.insert(input.end(), block.begin(), block.end());
    const Bytes stream = common::zlib_compress_parallel(input, {.level = 6, .chunk_bytes = block.size(), .threads = 6});
    EXPECT_EQ(inflate_all(stream, input.size()), input);
    // Twelve blocks make 240000 bytes, and the limit is 25000: one block stored in full plus 5000
    // bytes for the eleven repeats.
    EXPECT_LT(stream.size(), block.size() + block.size() / 4) << "the repeats were not found across chunks";
}

TEST(ParallelDeflate, TheSameBytesWhateverTheThreadCount) {
    const Bytes input = walk(3 << 20, 3);
    const Bytes one = common::zlib_compress_parallel(input, {.threads = 1});
    // Equality with the single-threaded stream also means that inflating one of the two is enough.
    EXPECT_EQ(common::zlib_compress_parallel(input, {.threads = 16}), one);
    EXPECT_EQ(inflate_all(one, input.size()), input);
}

TEST(ParallelDeflate, RefusesABadLevelOrChunkSize) {
    const Bytes input(10, 1);
    EXPECT_THROW(common::zlib_compress_parallel(input, {.level = 10}), std::invalid_argument);
    EXPECT_THROW(common::zlib_compress_parallel(input, {.level = -1}), std::invalid_argument);
    EXPECT_THROW(common::zlib_compress_parallel(input, {.chunk_bytes = 0}), std::invalid_argument);
}

TEST(ParallelTasks, RunsEveryPieceOnceAndPassesTheFirstFailureOn) {
    // Atomic counters, because pieces run on several threads. A skipped piece leaves 0 and a
    // repeated one 2.
    std::vector<std::atomic<int>> runs(1000);
    common::run_parallel(runs.size(), [&](std::size_t i) { runs[i]++; }, 8);
    for (const auto& count : runs) EXPECT_EQ(count.load(), 1);

    std::atomic<int> started{0};
    EXPECT_THROW(common::run_parallel(
                     100000,
                     [&](std::size_t i) {
                         started++;
                         if (i == 3) throw std::runtime_error("piece 3");
                     },
                     4),
                 std::runtime_error);
    // The bound is loose on purpose of timing: other threads may start more pieces before the
    // failure is noticed, so no exact count can be expected.
    EXPECT_LT(started.load(), 100000) << "pieces kept starting after a failure";
}

}  // namespace
