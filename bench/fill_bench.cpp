// bucket_fill through handle_packet, as the page calls it: the answer is a
// fresh copy of the pixels with the fill applied; and connected_bits, the
// region of a packed mask that the fill tool asks for instead.
#include <benchmark/benchmark.h>

#include "bench_images.hpp"
#include "core/native/handle_packet.hpp"
#include "support/packets.hpp"

namespace {

core::Bytes fill_packet(int side, bool global, int red) {
    return test_support::packet("bucket_fill",
                                {double(side), double(side), double(side / 3), double(side / 5), double(red), 10, 10,
                                 255, 0, global ? 1.0 : 0.0, 0, 0, 0, 0, 0},
                                {bench::uniform_image(side), {}});
}

void run(benchmark::State& state, const core::Bytes& body) {
    for (auto _ : state) {
        auto answer = core::handle_packet(body);
        if (!answer.ok()) {
            state.SkipWithError(answer.error().c_str());
            break;
        }
        benchmark::DoNotOptimize(answer.value().data());
    }
    const auto side = state.range(0);
    state.SetItemsProcessed(state.iterations() * side * side);
}

void Contiguous(benchmark::State& state) { run(state, fill_packet(static_cast<int>(state.range(0)), false, 250)); }
void Global(benchmark::State& state) { run(state, fill_packet(static_cast<int>(state.range(0)), true, 250)); }
// Painting with the region's own colour keeps the painted pixels acceptable,
// so the fill needs its visited map.
void ContiguousSameColour(benchmark::State& state) {
    run(state, test_support::packet("bucket_fill",
                                    {double(state.range(0)), double(state.range(0)), 5, 5, 40, 90, 160, 255, 0, 0, 0,
                                     0, 0, 0, 0},
                                    {bench::uniform_image(static_cast<int>(state.range(0))), {}}));
}

// The seed's region of a packed mask of accepted pixels, as the fill tool
// asks for it: a ragged disc with a grid of holes, about 55 % of the pixels.
core::Bytes connected_bits_packet(int side) {
    const std::size_t row_bytes = 4 * ((static_cast<std::size_t>(side) + 31) / 32);
    core::Bytes bits(row_bytes * side, 0);
    const double centre = side / 2.0;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const double dx = x - centre;
            const double dy = y - centre;
            const bool hole = x % 23 < 4 && y % 29 < 4;
            if (dx * dx + dy * dy < 0.42 * 0.42 * side * side && !hole) {
                bits[static_cast<std::size_t>(y) * row_bytes + x / 8] |= static_cast<std::uint8_t>(1u << (x % 8));
            }
        }
    }
    return test_support::packet("connected_bits", {double(side), double(side), centre + 1, centre + 1}, {bits});
}

void ConnectedBits(benchmark::State& state) { run(state, connected_bits_packet(static_cast<int>(state.range(0)))); }

BENCHMARK(ConnectedBits)->Name("ConnectedBits")->Arg(4096)->Arg(8192)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Contiguous)->Name("BucketFill/Contiguous")->Arg(4096)->Arg(8192)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Global)->Name("BucketFill/Global")->Arg(4096)->Arg(8192)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ContiguousSameColour)
    ->Name("BucketFill/ContiguousSameColour")
    ->Arg(4096)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
