// Diagnostics of optional services: one line on standard error,
// "oxapaint: " and the text; the program runs on.
#pragma once

#include <functional>
#include <string_view>

namespace app {

using DiagnosticSink = std::function<void(std::string_view text)>;

void report_to_stderr(std::string_view text);

}  // namespace app
