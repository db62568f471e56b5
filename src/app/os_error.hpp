#pragma once

#include <string>

namespace app {

// The system's description of an error number, as "No such file or
// directory (os error 2)".
std::string os_error_text(int error_number);

}  // namespace app
