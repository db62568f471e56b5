// Runs one piece of start-up work on a thread with a stack of a given size
// and waits for it.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace app {

inline constexpr std::size_t kConfigurationStackBytes = 8 * 1024 * 1024;

struct StackThreadResult {
    enum class Outcome { Finished, Failed, NotStarted };
    Outcome outcome = Outcome::NotStarted;
    std::string error;  // why the thread could not start, or what the work threw
};

StackThreadResult run_on_stack_thread(std::size_t stack_bytes, const std::function<void()>& work);

}  // namespace app
