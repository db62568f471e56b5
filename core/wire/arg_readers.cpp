/*
 * Turns the doubles of a packet into checked values, or into the refusal that ends it. Most
 * integer readers are ranged_arg with fixed bounds, so whole-number and range rules live in one
 * place. The readers index args directly, so expect_counts has to succeed before they are used.
 */
#include "core/wire/arg_readers.hpp"

#include <cmath>
#include <string>

#include "core/wire/refusal_texts.hpp"

namespace core::wire {
namespace {

// The index is zero-based and goes into the text as it is.
Refusal out_of_range(std::size_t index) { return Refusal{"Argument " + std::to_string(index) + " out of range"}; }

}  // namespace

Checked<double> next_number_arg(const std::optional<double>& element) {
    if (!element || !std::isfinite(*element)) return Refusal{std::string(texts::arguments_not_numbers)};
    return *element;
}

Checked<bool> expect_counts(std::size_t arg_count, std::size_t buffer_count, std::size_t wanted_args,
                            std::size_t wanted_buffers) {
    if (arg_count != wanted_args || buffer_count != wanted_buffers) return Refusal{std::string(texts::wrong_counts)};
    return true;
}

// Both bounds are inclusive and must fit 32 bits, because the cast at the end relies on them. If
// lo exceeds hi, every value is refused.
Checked<std::int32_t> ranged_arg(Args args, std::size_t index, std::int64_t lo, std::int64_t hi) {
    const double value = args[index];
    // 2.5 leaves 0.5 and is refused. NaN and the infinities give NaN, which is not equal to 0, so
    // they fail here too.
    const bool whole = value - std::trunc(value) == 0.0;
    if (!whole || value < static_cast<double>(lo) || value > static_cast<double>(hi)) return out_of_range(index);
    return static_cast<std::int32_t>(value);
}

Checked<std::int32_t> dimension_arg(Args args, std::size_t index) { return ranged_arg(args, index, 1, max_dimension); }

Checked<std::int32_t> offset_arg(Args args, std::size_t index) {
    return ranged_arg(args, index, -max_offset, max_offset);
}

Checked<std::int32_t> colour_component_arg(Args args, std::size_t index) { return ranged_arg(args, index, 0, 255); }

Checked<std::array<std::uint8_t, 4>> colour_args(Args args) {
    std::array<std::uint8_t, 4> colour{};
    for (std::size_t channel = 0; channel < 4; ++channel) {
        // The first bad channel ends the loop, and its refusal names the packet index: 6 for blue,
        // not 2.
        auto component = colour_component_arg(args, 4 + channel);
        if (!component) return std::move(component).refusal();
        colour[channel] = static_cast<std::uint8_t>(*component);
    }
    return colour;
}

Checked<double> tolerance_arg(Args args, std::size_t index) {
    const double value = args[index];
    // Written as a negated test so that NaN, which fails both comparisons, is refused.
    if (!(value >= 0.0 && value <= 255.0)) return Refusal{std::string(texts::invalid_fill_tolerance)};
    return value;
}

}  // namespace core::wire
