// Lookup of the front-end files embedded in the executable.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/shell.hpp"

namespace assets {

// The decompressed file at a path such as "/index.html", or nothing for a
// path that is not in the table.
std::optional<shell::Asset> find_embedded_file(std::string_view path);

// Every embedded path, in table order.
std::vector<std::string> embedded_paths();

}  // namespace assets
