// One small valid packet for every core operation, the seeds of the
// mutation loop and of the fuzzer's corpus.
#pragma once

#include <string>
#include <vector>

#include "core/lib/raster_types.hpp"

namespace test_support {

struct NamedPacket {
    std::string name;
    core::Bytes body;
};

std::vector<NamedPacket> valid_packets();

// Whether `text` is one of the core's refusals: a fixed sentence, an
// "Argument N out of range" with N below 32, or a JSON reader message
// ending in " at line L column C"; always well-formed UTF-8.
bool is_core_refusal(const std::string& text);

}  // namespace test_support
