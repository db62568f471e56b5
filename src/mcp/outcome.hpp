// A value or one English sentence saying why there is none.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace mcp {

struct Failure {
    std::string message;
};

template <class T>
class Outcome {
public:
    Outcome(T value) : value_(std::move(value)) {}  // NOLINT: implicit by design
    Outcome(Failure failure) : error_(std::move(failure.message)) {}  // NOLINT

    bool ok() const noexcept { return value_.has_value(); }
    explicit operator bool() const noexcept { return ok(); }

    T& value() & { return *value_; }
    const T& value() const& { return *value_; }
    T&& value() && { return std::move(*value_); }
    const std::string& error() const noexcept { return error_; }

private:
    std::optional<T> value_;
    std::string error_;
};

// For operations that give nothing back but may fail.
struct Done {};

}  // namespace mcp
