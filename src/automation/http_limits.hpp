// What the loopback endpoint allows one client and all of them together.
// Tests shorten the times so they stay fast.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace automation {

// The largest request body accepted (256 MiB).
inline constexpr std::uint64_t MAX_REQUEST_BYTES = 268'435'456;
// Bytes of large request bodies read at once, across all requests (1 GiB).
inline constexpr std::uint64_t BODY_BUDGET_BYTES = 1'073'741'824;
// Bodies up to this size are read without the budget: the connection cap
// bounds them (64 × 1 MiB), and a stalled large body never stands in the
// way of an ordinary message.
inline constexpr std::uint64_t UNBUDGETED_BODY_BYTES = 1'048'576;
// Connections open at once; more are answered 503 and closed at once, so
// the endpoint never takes the descriptors and threads the rest of the
// program (standard input, the window, file saves) needs.
inline constexpr std::size_t MAX_OPEN_CONNECTIONS = 64;
// From the connection's start until its request header is complete.
inline constexpr std::chrono::milliseconds HEADER_TIMEOUT{10'000};
// From the end of the header until the body is complete.
inline constexpr std::chrono::milliseconds BODY_TIMEOUT{60'000};
// For writing the answer to a client that does not read it.
inline constexpr std::chrono::milliseconds ANSWER_TIMEOUT{60'000};

struct HttpLimits {
    std::uint64_t max_body_bytes = MAX_REQUEST_BYTES;
    std::uint64_t body_budget_bytes = BODY_BUDGET_BYTES;
    std::uint64_t unbudgeted_body_bytes = UNBUDGETED_BODY_BYTES;
    std::size_t max_connections = MAX_OPEN_CONNECTIONS;
    std::chrono::milliseconds header_timeout = HEADER_TIMEOUT;
    std::chrono::milliseconds body_timeout = BODY_TIMEOUT;
    std::chrono::milliseconds answer_timeout = ANSWER_TIMEOUT;
};

}  // namespace automation
