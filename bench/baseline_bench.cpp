// The yardstick: copying the 64 MiB of a 4096 × 4096 RGBA image.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench_images.hpp"

namespace {

// Allocation and the filling of the source come before the loop, so only the copy is timed.
void Memcpy(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    const core::Bytes source = bench::uniform_image(side);
    core::Bytes target(source.size());
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size());
        // The copy is never read, so without these two calls the compiler could drop the memcpy.
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
}
BENCHMARK(Memcpy)->Name("Memcpy")->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
