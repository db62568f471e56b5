// Splitting a pass over image rows across threads.
#pragma once

#include <algorithm>
#include <cstdint>
#include <system_error>
#include <thread>
#include <vector>

namespace core {

// Runs work(first_row, end_row) over bands that cover [0, rows). Small
// images stay on the calling thread; a thread that cannot be started has
// its band run here instead.
template <class Work>
void for_row_bands(std::int64_t rows, std::int64_t pixels, Work&& work) {
    constexpr std::int64_t pixels_per_thread = std::int64_t{1} << 20;
    const std::int64_t cores = std::clamp<std::int64_t>(std::thread::hardware_concurrency(), 1, 8);
    const std::int64_t bands = std::clamp<std::int64_t>(pixels / pixels_per_thread, 1, std::min(cores, rows));
    const auto band_start = [&](std::int64_t band) { return rows * band / bands; };

    std::vector<std::thread> threads;
    threads.reserve(static_cast<std::size_t>(bands - 1));
    for (std::int64_t band = 1; band < bands; ++band) {
        try {
            threads.emplace_back(work, band_start(band), band_start(band + 1));
        } catch (const std::system_error&) {
            work(band_start(band), band_start(band + 1));
        }
    }
    work(band_start(0), band_start(1));
    for (std::thread& thread : threads) thread.join();
}

}  // namespace core
