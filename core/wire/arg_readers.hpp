// Readers for the numeric arguments of a packet. Each returns the value or
// the refusal that ends the packet; doubles are compared with their bounds
// before any conversion to an integer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "core/wire/checked.hpp"

namespace core::wire {

using Args = std::span<const double>;

inline constexpr std::int32_t max_dimension = 32'768;
inline constexpr std::int32_t max_offset = 1'000'000;

// An element of `args` as the header holds it: a number, or none.
Checked<double> next_number_arg(const std::optional<double>& element);

Checked<bool> expect_counts(std::size_t arg_count, std::size_t buffer_count, std::size_t wanted_args,
                            std::size_t wanted_buffers);

Checked<std::int32_t> ranged_arg(Args args, std::size_t index, std::int64_t lo, std::int64_t hi);
Checked<std::int32_t> dimension_arg(Args args, std::size_t index);
Checked<std::int32_t> offset_arg(Args args, std::size_t index);
Checked<std::int32_t> colour_component_arg(Args args, std::size_t index);
// Indexes 4 to 7: r, g, b, a.
Checked<std::array<std::uint8_t, 4>> colour_args(Args args);
// Any number from 0 to 255, fractions allowed.
Checked<double> tolerance_arg(Args args, std::size_t index);

}  // namespace core::wire
