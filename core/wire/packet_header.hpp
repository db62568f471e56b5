// The JSON header of a core packet: {op, args, lengths}, any key order,
// other keys ignored, a repeated key counting with its last value.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/wire/checked.hpp"

namespace core::wire {

// Arrays and objects opened at once; the one that would reach this is refused.
inline constexpr int header_nesting_budget = 128;

// One element of `lengths` as written in the header.
struct LengthLiteral {
    enum class Kind {
        integer,    // a non-negative integer literal that fits 64 bits
        too_large,  // a non-negative integer literal beyond 64 bits
        invalid,    // a fraction, an exponent, a minus sign or no number at all
    };
    Kind kind = Kind::invalid;
    std::uint64_t value = 0;
};

struct CoreHeader {
    bool is_object = false;
    std::optional<std::string> op;  // present only when `op` is a string
    bool has_args_array = false;
    std::vector<std::optional<double>> args;  // an element that is no number stays empty
    bool has_lengths_array = false;
    std::vector<LengthLiteral> lengths;
};

// Parses the header text. A JSON fault (syntax, number overflow, nesting)
// answers the reader's message followed by " at line L column C"; every
// other judgement is left to the packet reader, so a JSON fault anywhere
// wins over the checks that follow it.
Checked<CoreHeader> parse_core_header(std::span<const std::uint8_t> text);

}  // namespace core::wire
