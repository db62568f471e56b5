// encode_webp at libwebp's lossless levels 0 to 2 on a painting-like image,
// and our own VP8L writer used for a side of 16,384. The "bytes" counter is
// the file size.
#include <benchmark/benchmark.h>

#include "bench_images.hpp"
#include "core/lib/vp8l_writer.hpp"
#include "core/lib/webp_encode.hpp"

namespace {

// Shared body of the three levels. The image is painted before the loop and so stays out of the
// timing; size keeps the last file's length for the counters.
void Level(benchmark::State& state, int level) {
    const int side = static_cast<int>(state.range(0));
    const core::Bytes image = bench::painting(side, side);
    std::size_t size = 0;
    for (auto _ : state) {
        auto file = core::encode_webp_image(image, side, side, level);
        size = file.value().size();
        benchmark::DoNotOptimize(file.value().data());
    }
    state.counters["bytes"] = static_cast<double>(size);
    // File bits over pixels, where raw RGBA takes 32: a file of 2,097,152 bytes at side 2048 gives
    // 16,777,216 / 4,194,304 = 4.
    state.counters["bits_per_pixel"] = 8.0 * static_cast<double>(size) / (double(side) * side);
    // Throughput counts the raw pixels taken in, not the file, so levels with different file sizes
    // compare directly.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * image.size()));
}

// BENCHMARK is given a function of the state alone, so each level gets its own wrapper.
void Level0(benchmark::State& state) { Level(state, 0); }
void Level1(benchmark::State& state) { Level(state, 1); }
void Level2(benchmark::State& state) { Level(state, 2); }

void OwnWriter(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const core::Bytes image = bench::painting(width, height);
    std::size_t size = 0;
    for (auto _ : state) {
        // The wrapping is timed along with the bitstream, so that a whole file is measured here as
        // in Level.
        const core::Bytes file = core::wrap_vp8l_file(core::write_vp8l_bitstream(image, width, height));
        size = file.size();
        benchmark::DoNotOptimize(file.data());
    }
    state.counters["bytes"] = static_cast<double>(size);
    state.counters["bits_per_pixel"] = 8.0 * static_cast<double>(size) / (double(width) * height);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * image.size()));
}

BENCHMARK(Level0)->Name("EncodeWebp/Level0")->Arg(2048)->Arg(8192)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Level1)->Name("EncodeWebp/Level1")->Arg(2048)->Arg(8192)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Level2)->Name("EncodeWebp/Level2")->Arg(2048)->Arg(8192)->Unit(benchmark::kMillisecond)->UseRealTime();
// Args passes width and height separately: 16384 × 4096 has the same 67,108,864 pixels as the 8192
// × 8192 runs of the levels.
BENCHMARK(OwnWriter)
    ->Name("EncodeWebp/OwnVp8lWriter")
    ->Args({2048, 2048})
    ->Args({16384, 4096})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
