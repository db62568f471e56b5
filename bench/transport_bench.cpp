// Transport benchmark of the "oxa-core" endpoint in the real web view
// (needs a display: run it under xvfb-run). Prints MB/s each way for the
// client as built and for x-user-defined text decoding, next to the time
// the core itself takes for the same packets.
#include <chrono>
#include <cstdio>
#include <iostream>

#include "core/native/handle_packet.hpp"
#include "native_core/core_endpoint.hpp"
#include "support/packets.hpp"
#include "support/read_file.hpp"
#include "window_harness.hpp"

namespace {

// The median time handle_packet takes for a packet, in milliseconds.
double core_ms(const core::Bytes& body) {
    std::vector<double> times;
    for (int round = 0; round < 5; ++round) {
        const auto start = std::chrono::steady_clock::now();
        const auto answer = core::handle_packet(body);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        // A refusal is printed, but its time stays among the five.
        if (!answer.ok()) std::cerr << "core refused: " << answer.error() << "\n";
    }
    std::sort(times.begin(), times.end());
    // With five sorted times this is index 2, so one or two slow rounds cannot set the result.
    return times[times.size() / 2];
}

}  // namespace

// Lets the page time both clients inside the harness, then times the core alone in this process
// and prints the figures together. Exits with 1 when the run fails, when there is not exactly one
// report, or when that report holds a failure.
int main() {
    constexpr int side = 4096;
    shelltest::Harness harness(test_support::read_file(OXAPAINT_TRANSPORT_PAGE_JS));
    harness.files["/core/client.js"] = test_support::read_file(OXAPAINT_CORE_CLIENT_BUNDLE);
    // The endpoint is set up for the page's own origin, built from the harness's scheme, and has
    // to be registered before run starts the page.
    harness.config.schemes.push_back(native_core::core_scheme(shell::page_origin(harness.config.page_scheme)));
    if (harness.run(std::chrono::seconds(240)) != 0 || harness.reports.size() != 1) {
        std::cerr << "the benchmark page did not report\n";
        return 1;
    }
    const nlohmann::json& r = harness.reports[0];
    if (r.contains("failure")) {
        std::cerr << r["failure"].get<std::string>() << "\n";
        return 1;
    }
    // r is const, so operator[] cannot add a missing key: the page must have given bytes, built
    // and text, the last two each with upMs and downMs.
    const double mib = r["bytes"].get<double>() / (1 << 20);
    // The up packet carries as many bytes as the page reported, while the down packet's blob is
    // empty.
    const double up_core = core_ms(test_support::packet("blank_rgba", {side, side}, {core::Bytes(r["bytes"].get<std::size_t>())}));
    const double down_core = core_ms(test_support::packet("alpha_bytes", {side, side}, {{}}));
    std::printf("64 MiB through oxa-core (median of 7; MB/s = MiB per second of the whole call)\n");
    std::printf("%-28s %10s %10s %10s %10s\n", "client", "up ms", "up MB/s", "down ms", "down MB/s");
    for (const char* name : {"built", "text"}) {
        const double up = r[name]["upMs"].get<double>();
        const double down = r[name]["downMs"].get<double>();
        // Milliseconds become seconds before the division: 64 MiB in 160 ms is 64 / 0.16 = 400.
        std::printf("%-28s %10.1f %10.1f %10.1f %10.1f\n",
                    std::string(name) == "built" ? "as built (arraybuffer)" : "x-user-defined text", up, mib / (up / 1000),
                    down, mib / (down / 1000));
    }
    const double built = r["built"]["upMs"].get<double>() + r["built"]["downMs"].get<double>();
    const double text = r["text"]["upMs"].get<double>() + r["text"]["downMs"].get<double>();
    std::printf("core work inside those calls: up %.1f ms, down %.1f ms\n", up_core, down_core);
    // Text time over built time, so above 1 the built client is faster: 600 ms against 200 ms
    // prints 3.00x.
    std::printf("round trip speed-up of the client as built: %.2fx (down alone %.2fx)\n", text / built,
                r["text"]["downMs"].get<double>() / r["built"]["downMs"].get<double>());
    return 0;
}
