// polygon_mask of a 100,000-point lasso on an 8192 × 8192 mask: the edge
// table against the literal every-edge-on-every-row rasteriser.
#include <benchmark/benchmark.h>

#include "bench_images.hpp"
#include "core/native/handle_packet.hpp"
#include "reference/literal_kernels.hpp"
#include "support/packets.hpp"

namespace {

constexpr int points = 100'000;

// The operation as the page calls it, output allocation included.
void EdgeTable(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    const core::Bytes body = test_support::packet("polygon_mask", {0, 0, double(side), double(side)},
                                                  {test_support::point_bytes(bench::lasso_outline(points, side))});
    for (auto _ : state) {
        auto mask = core::handle_packet(body);
        benchmark::DoNotOptimize(mask.value().data());
    }
}

void Literal(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    const auto outline = bench::lasso_outline(points, side);
    for (auto _ : state) {
        auto mask = reference::polygon_mask(outline, 0, 0, side, side);
        benchmark::DoNotOptimize(mask.data());
    }
}

BENCHMARK(EdgeTable)->Name("PolygonMask/EdgeTable/100000pts")->Arg(8192)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Literal)
    ->Name("PolygonMask/Literal/100000pts")
    ->Arg(8192)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
