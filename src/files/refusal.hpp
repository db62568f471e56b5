// A value, or the one sentence that says why a file command refused.
#pragma once

#include <string>
#include <variant>

namespace files {

struct Refusal {
    std::string message;
};

template <class T>
using Checked = std::variant<T, Refusal>;

template <class T>
const Refusal* refusal_of(const Checked<T>& checked) {
    return std::get_if<Refusal>(&checked);
}

}  // namespace files
