// Checking the paths that file commands are given or a dialog chose.
#pragma once

#include <string>
#include <string_view>

#include "files/refusal.hpp"

namespace files {

// The canonical folder (every link resolved, which must exist) joined with
// the path's last component, which stays as it is (a link there is not
// followed). Refuses a relative path, "/" ("Choose a folder."), a folder
// that cannot be resolved (the system's text) and a path ending in ".."
// ("Choose a filename."), in that order.
Checked<std::string> validate_image_path(std::string_view path);

// The system's canonical form of path, or its error text.
Checked<std::string> canonical_path(const std::string& path);

}  // namespace files
