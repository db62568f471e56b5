#pragma once

#include <cstdint>

namespace automation {

struct HttpLimits {
    // The largest request body accepted (256 MiB).
    std::uint64_t max_body_bytes = 268'435'456;
    // Bytes of request bodies read at once, across all requests (1 GiB).
    std::uint64_t body_budget_bytes = 1'073'741'824;
};

}  // namespace automation
