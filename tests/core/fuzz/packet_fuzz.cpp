// libFuzzer target: any bytes given to handle_packet give result bytes or
// one of the core's refusals, without a crash, a leak or undefined behaviour.
#include <cstddef>
#include <cstdint>

#include "core/native/handle_packet.hpp"
#include "support/valid_packets.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto answer = core::handle_packet({data, size});
    if (!answer.ok() && !test_support::is_core_refusal(answer.error())) __builtin_trap();
    return 0;
}
