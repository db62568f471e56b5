// A value or the one English sentence that explains why there is none.
// Every reader of a packet returns one; the first refusal ends the packet.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace core {

struct Refusal {
    std::string text;
};

template <class T>
class Checked {
public:
    Checked(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Checked(Refusal refusal) : state_(std::in_place_index<1>, std::move(refusal)) {}

    bool ok() const noexcept { return state_.index() == 0; }
    explicit operator bool() const noexcept { return ok(); }

    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    const Refusal& refusal() const& { return std::get<1>(state_); }
    Refusal&& refusal() && { return std::get<1>(std::move(state_)); }
    const std::string& error() const { return refusal().text; }

private:
    std::variant<T, Refusal> state_;
};

}  // namespace core
