// The shared shape of a core operation: its counts and a body that makes
// the operation's own checks, in order, and then runs its kernel.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "core/lib/raster_types.hpp"
#include "core/wire/arg_readers.hpp"
#include "core/wire/buffer_split.hpp"
#include "core/wire/checked.hpp"

namespace core {

struct OperationCall {
    wire::Args args;
    std::span<const wire::Buffer> buffers;
};

struct Operation {
    std::string_view name;
    std::size_t arg_count;
    std::size_t buffer_count;
    Checked<Bytes> (*run)(const OperationCall& call);
};

// Each family of operations lists its entries here.
std::span<const Operation> fill_operations();
std::span<const Operation> mask_operations();
std::span<const Operation> curve_operations();
std::span<const Operation> image_operations();

// Binds the value of a Checked expression to `name`, or returns its refusal.
#define CORE_TRY(name, expression)                                          \
    auto name##_checked = (expression);                                     \
    if (!name##_checked) return std::move(name##_checked).refusal();        \
    auto name = std::move(name##_checked).value()

}  // namespace core
