// The texts the program prints on request without opening a window. They
// are shared with another edition and printed unchanged.
#pragma once

#include <string_view>

namespace app {

enum class InformationRequest { Help, Version, Guide, List, License };

std::string_view help_text();     // 28 lines
std::string_view version_line();  // "Oxa Paint 1.0.12 (45)" and a line break
std::string_view software_notice();

// The text an information option prints.
std::string_view information_text(InformationRequest request);

}  // namespace app
