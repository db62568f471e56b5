// The system's description of an error number in the form every native
// failure text uses.
#pragma once

#include <string>

namespace common {

// "No such file or directory (os error 2)".
std::string os_error_text(int error_number);

}  // namespace common
